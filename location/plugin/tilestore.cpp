/*
 * Keeps a byte-bounded cache of decoded tile pictures, the replies in flight keyed by tile, the
 * tiles that failed, and each client's wanted set. setWanted drives the work: it abandons fetches
 * no client wants, forgets failures no client wants, then fetches each wanted tile that is not
 * cached, in flight or failed. A finished reply is decoded, converted for upload, cached at its
 * byte size and announced with tileReady. Any failure marks the tile, is logged once per layer and
 * emits tileFailed.
 */
#include "tilestore.h"

#include <QCache>
#include <QHash>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "limitedaccessmanager.h"
#include "locationlog.h"
#include "replylimits.h"

namespace {

// Why a fetch failed, without the address: error texts repeat it whole, user and key included.
QString failureReason(const QNetworkReply *reply)
{
    // kAnswerBytes >> 20 shows whole megabytes: 8388608 bytes shows as 8.
    if (ReplyLimits::reasonOf(reply) == ReplyLimits::Reason::TooLarge)
        return QStringLiteral("the reply is larger than %1 MB").arg(ReplyLimits::kAnswerBytes >> 20);
    // Abandoned fetches are not reported: only the stall limit cancels one.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no byte came for %1 s").arg(ReplyLimits::kPictureStallMs / 1000);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        return QStringLiteral("HTTP %1 %2").arg(status.toInt())
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    // Without an HTTP status, the enum's key name is logged, such as HostNotFoundError.
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
}

// The formats the scene graph uploads without converting again.
QImage uploadable(const QImage &picture)
{
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

} // namespace

class TileStorePrivate
{
public:
    explicit TileStorePrivate(TileStore *owner)
        : q(owner)
        , network(nullptr, -1, LimitedAccessManager::Carries::Pictures)
    {
        cache.setMaxCost(TileStore::kDefaultCapacityBytes);
    }

    QSet<TileKey> allWanted() const;
    void fetch(const TileKey &key);
    void finish(const TileKey &key, QNetworkReply *reply);
    void fail(const TileKey &key, const QString &reason);
    void report(const TileKey &key, const QString &reason);
    void abandon(const TileKey &key);
    void abandonAll();

    TileStore *q;
    MapSource source;
    // Tiles are pictures, held to the size and stall limits of every picture.
    LimitedAccessManager network;
    QCache<TileKey, QImage> cache;
    QHash<TileKey, QNetworkReply *> fetching;
    QSet<TileKey> failed;
    // Layers whose failure was logged: a source that fails says so once, not per tile.
    QSet<int> reported;
    // Each client's wanted tiles, keyed by a pointer that is only compared and never dereferenced.
    QHash<const void *, QSet<TileKey>> wanted;
};

QSet<TileKey> TileStorePrivate::allWanted() const
{
    QSet<TileKey> all;
    for (const QSet<TileKey> &keys : wanted)
        all.unite(keys);
    return all;
}

void TileStorePrivate::fetch(const TileKey &key)
{
    // The configured server is read at each fetch, so a server path follows the current setting.
    const QUrl url = source.tileUrl(key.layer, key.z, key.x, key.y, ServerAddress::configured());
    if (!url.isValid()) {
        // An invalid address fails without any request being made, for example a layer index
        // beyond the source's layers.
        fail(key, QStringLiteral("no valid address"));
        return;
    }
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    // finish compares its reply with this entry, so a fetch that was abandoned or replaced is
    // ignored there.
    fetching.insert(key, reply);
    QObject::connect(reply, &QNetworkReply::finished, q, [this, key, reply] { finish(key, reply); });
}

void TileStorePrivate::finish(const TileKey &key, QNetworkReply *reply)
{
    reply->deleteLater();
    if (fetching.value(key) != reply) // abandoned
        return;
    fetching.remove(key);
    if (reply->error() != QNetworkReply::NoError) {
        fail(key, failureReason(reply));
        return;
    }
    QImage picture;
    if (!picture.loadFromData(reply->readAll())) {
        fail(key, QStringLiteral("the reply is not a picture"));
        return;
    }
    picture = uploadable(picture);
    // The cost is the converted picture's byte size, so the capacity bounds decoded pixels:
    // 256×256 at 4 bytes costs 262144. A picture larger than the whole capacity is not kept by
    // QCache, yet it is still delivered.
    cache.insert(key, new QImage(picture), picture.sizeInBytes());
    emit q->tileReady(key, picture);
}

void TileStorePrivate::fail(const TileKey &key, const QString &reason)
{
    // The tile is marked failed even when the failure is not logged, which stops setWanted from
    // retrying it.
    failed.insert(key);
    if (!reported.contains(key.layer))
        report(key, reason);
    emit q->tileFailed(key);
}

void TileStorePrivate::report(const TileKey &key, const QString &reason)
{
    reported.insert(key.layer);
    // A key whose layer lies outside the source logs an empty name.
    const QString typeName = key.layer >= 0 && key.layer < source.layers().size() ? source.layers().at(key.layer).name
                                                                                 : QString();
    const QString tile = QStringLiteral("%1/%2/%3").arg(key.z).arg(key.x).arg(key.y);
    qCWarning(lcLocation).noquote()
        << QStringLiteral("map type \"%1\" gets no tiles from %2: %3 (first at tile %4); check its \"url\" in the map "
                          "source; later failures of this map type are not logged")
               .arg(typeName, source.loggableTemplate(key.layer, ServerAddress::configured()), reason, tile);
}

void TileStorePrivate::abandon(const TileKey &key)
{
    QNetworkReply *reply = fetching.take(key);
    if (!reply)
        return;
    // Disconnected before abort, so the finished signal that abort emits does not reach finish.
    reply->disconnect(q);
    reply->abort();
    reply->deleteLater();
}

void TileStorePrivate::abandonAll()
{
    // The keys are copied first because abandon removes entries from fetching.
    const QList<TileKey> keys = fetching.keys();
    for (const TileKey &key : keys)
        abandon(key);
}

TileStore::TileStore(QObject *parent)
    : QObject(parent)
    , d(new TileStorePrivate(this))
{
}

TileStore::~TileStore()
{
    d->abandonAll();
}

void TileStore::setSource(const MapSource &source)
{
    d->abandonAll();
    d->cache.clear();
    d->failed.clear();
    d->reported.clear();
    d->source = source;
}

const MapSource &TileStore::source() const
{
    return d->source;
}

QImage TileStore::tile(const TileKey &key) const
{
    const QImage *picture = d->cache.object(key);
    return picture ? *picture : QImage();
}

bool TileStore::hasFailed(const TileKey &key) const
{
    return d->failed.contains(key);
}

bool TileStore::isFetching(const TileKey &key) const
{
    return d->fetching.contains(key);
}

void TileStore::setWanted(const void *client, const QList<TileKey> &keys)
{
    // Replaces this client's set instead of adding to it.
    d->wanted.insert(client, QSet<TileKey>(keys.cbegin(), keys.cend()));
    const QSet<TileKey> all = d->allWanted();
    const QList<TileKey> fetching = d->fetching.keys();
    for (const TileKey &key : fetching) {
        if (!all.contains(key))
            d->abandon(key);
    }
    // A failure is remembered while the tile is needed; needed again later, it is retried.
    d->failed.intersect(all);
    // Fetched in the client's order. A key listed twice is fetched once, because the first fetch
    // enters it in fetching or failed.
    for (const TileKey &key : keys) {
        if (!d->cache.contains(key) && !d->fetching.contains(key) && !d->failed.contains(key))
            d->fetch(key);
    }
}

void TileStore::release(const void *client)
{
    // The empty list abandons the fetches and forgets the failures that only this client still
    // needed; the entry is dropped afterwards.
    if (d->wanted.contains(client))
        setWanted(client, {});
    d->wanted.remove(client);
}

void TileStore::clear()
{
    // Unlike setSource, reported layers stay, so a layer already logged is not logged again.
    d->abandonAll();
    d->cache.clear();
    d->failed.clear();
    emit cleared();
}

qint64 TileStore::capacityBytes() const
{
    return d->cache.maxCost();
}

void TileStore::setCapacityBytes(qint64 bytes)
{
    d->cache.setMaxCost(bytes);
}

qint64 TileStore::cachedBytes() const
{
    return d->cache.totalCost();
}

int TileStore::cachedCount() const
{
    return int(d->cache.count());
}
