#include "videosnapitem.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <mutex>

#include "httpmanager.h"
#include "limitedaccessmanager.h"
#include "networkmanager.h"
#include "propertyhelpers.h"
#include "replylimits.h"
#include "serveraddress.h"
#include "snapdecodequeue.h"

namespace {

const char *const kPlaceholderPicture = ":/zelka/res/img/homepage/no_snap.png";
const QSize kPlaceholderSize(320, 180);
// The drawn size a preview is decoded for goes up in steps, so that a small change of layout
// keeps the picture it has.
constexpr int kDrawnStep = 64;
// A grown item fetches its picture again once it has kept its size this long (a window
// being resized passes through many sizes).
constexpr int kGrownFetchDelayMs = 300;

// Loaded once; QImage shares the pixels between items.
QImage placeholderPicture()
{
    static const QImage picture = [] {
        QImage loaded(QString::fromLatin1(kPlaceholderPicture));
        if (loaded.isNull()) {
            loaded = QImage(kPlaceholderSize, QImage::Format_ARGB32_Premultiplied);
            loaded.fill(Qt::transparent);
        }
        return loaded;
    }();
    return picture;
}

// Where the picture goes inside the item: the whole item, or for PreserveAspectFit the
// item's width at the picture's aspect ratio from the top edge.
QRectF pictureRect(const QRectF &bounds, VideoSnapItem::FillMode mode, const QSize &pictureSize)
{
    if (mode != VideoSnapItem::PreserveAspectFit || pictureSize.width() <= 0 || pictureSize.height() <= 0)
        return bounds;
    QRectF rect = bounds;
    rect.setHeight(pictureSize.height() * bounds.width() / pictureSize.width());
    return rect;
}

} // namespace

class VideoSnapItemPrivate
{
public:
    explicit VideoSnapItemPrivate(VideoSnapItem *item);

    void updateSnap();
    void handleReply(QNetworkReply *reply, quint64 generation);
    bool takeReply(QNetworkReply *reply, quint64 generation);
    void applyDecodedPicture();
    void showPlaceholder();
    void updateImplicitSize();
    QSize currentPictureSize();
    QSize drawnPixels() const;
    void fetchAgainIfGrown();

    VideoSnapItem *q;
    QString snapUrl;
    // The decoded picture until the scene graph takes it; from then on its texture holds the
    // only copy (on a GPU, none in this process), so that a page of previews is not kept twice.
    QImage image;
    // The shown picture's own size, before it was scaled down (its aspect ratio); empty
    // while the placeholder is shown.
    QSize pictureSize;
    // Previews are decoded for the size they are drawn at: a picture kept smaller than its
    // own size is fetched again when its item grows past it. GUI thread only.
    QSize keptSize;
    QTimer grownFetch;
    bool snapValid = false;
    // The current address's last fetch ended without a picture.
    bool fetchFailed = false;
    VideoSnapItem::FillMode fillMode = VideoSnapItem::Stretch;
    std::mutex mutex; // guards image and pictureSize between the GUI and the scene-graph thread
    std::atomic<bool> imageChanged{false};
    // Each address assignment starts a generation; replies and decodes of an older one
    // are dropped so that a late answer never replaces the current address's picture.
    quint64 generation = 0;
    SnapDecodeQueue decodeQueue;
};

VideoSnapItemPrivate::VideoSnapItemPrivate(VideoSnapItem *item)
    : q(item)
    // Posted by name: the call is built and delivered inside Qt, and the picture itself
    // crosses over in the queue under its lock (takeResult), so nothing of this file's
    // making travels through Qt's event queue.
    , decodeQueue([item] { QMetaObject::invokeMethod(item, "applyDecodedPicture", Qt::QueuedConnection); })
{
    grownFetch.setSingleShot(true);
    grownFetch.setInterval(kGrownFetchDelayMs);
    QObject::connect(&grownFetch, &QTimer::timeout, item, [this] { updateSnap(); });
}

void VideoSnapItemPrivate::updateSnap()
{
    fetchFailed = false;
    if (snapUrl.isEmpty()) {
        showPlaceholder();
        return;
    }
    // A refused address is a failed fetch: nothing is asked of anyone.
    const QUrl url = ServerAddress::configured().resolve(snapUrl, "snapshot");
    if (url.isEmpty())
        return;
    // A picture: it ends when the server stops sending, and never takes the calls' last
    // connection to the server.
    QNetworkReply *reply = NetworkManager::instance()->httpManager()->networkManager()->get(
        LimitedAccessManager::pictureRequest(url));
    reply->setParent(q);
    const quint64 fetchGeneration = generation;
    // Snapshot bodies are a few hundred kilobytes; one past the limit of every answer is
    // not one.
    ReplyLimits::armSize(reply, ReplyLimits::kAnswerBytes);
    QObject::connect(reply, &QNetworkReply::finished, q,
                     [this, reply, fetchGeneration] { handleReply(reply, fetchGeneration); });
}

void VideoSnapItemPrivate::handleReply(QNetworkReply *reply, quint64 fetchGeneration)
{
    reply->deleteLater();
    if (fetchGeneration == generation && !takeReply(reply, fetchGeneration))
        fetchFailed = true;
}

// False when the reply holds no picture to decode.
bool VideoSnapItemPrivate::takeReply(QNetworkReply *reply, quint64 fetchGeneration)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const QByteArray body = reply->readAll();
    const video_info_t info = getVideoInfo(reinterpret_cast<const uint8_t *>(body.constData()), static_cast<int>(body.size()));
    if (info.codec == UnknownCodec || info.width <= 0 || info.height <= 0)
        return false;
    decodeQueue.submit({body, info, fetchGeneration, drawnPixels()});
    return true;
}

void VideoSnapItemPrivate::applyDecodedPicture()
{
    std::optional<SnapDecodeQueue::Result> result = decodeQueue.takeResult();
    if (!result || result->generation != generation)
        return;
    if (result->picture.isNull()) {
        // The previous picture stays on screen but no longer counts as this address's.
        fetchFailed = true;
        q->setSnapValid(false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        image = result->picture;
        pictureSize = result->decoded;
    }
    keptSize = result->picture.size();
    imageChanged = true;
    updateImplicitSize();
    q->setSnapValid(true);
    q->update();
}

void VideoSnapItemPrivate::showPlaceholder()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        image = QImage();
        pictureSize = QSize();
    }
    keptSize = QSize();
    imageChanged = true;
    updateImplicitSize();
    q->setSnapValid(false);
    q->update();
}

// The item's size on screen in device pixels, in whole steps; empty before it is laid out.
QSize VideoSnapItemPrivate::drawnPixels() const
{
    if (q->width() <= 0 || q->height() <= 0)
        return {};
    const qreal ratio = q->window() ? q->window()->effectiveDevicePixelRatio() : 1.0;
    const auto stepUp = [](qreal length) { return int(std::ceil(length / kDrawnStep)) * kDrawnStep; };
    return QSize(stepUp(q->width() * ratio), stepUp(q->height() * ratio));
}

void VideoSnapItemPrivate::fetchAgainIfGrown()
{
    const QSize drawn = drawnPixels();
    const bool reduced = keptSize.width() < currentPictureSize().width();
    if (!reduced || drawn.isEmpty() || (keptSize.width() >= drawn.width() && keptSize.height() >= drawn.height()))
        return;
    grownFetch.start();
}

QSize VideoSnapItemPrivate::currentPictureSize()
{
    std::lock_guard<std::mutex> lock(mutex);
    return pictureSize;
}

void VideoSnapItemPrivate::updateImplicitSize()
{
    const QRectF rect = pictureRect(q->boundingRect(), fillMode, currentPictureSize());
    q->setImplicitSize(rect.width(), rect.height());
}

VideoSnapItem::VideoSnapItem(QQuickItem *parent)
    : QQuickItem(parent)
    , d(new VideoSnapItemPrivate(this))
{
    setFlag(ItemHasContents, true);
}

VideoSnapItem::~VideoSnapItem()
{
    // No queued result may be posted once the item is going away.
    d->decodeQueue.stop();
}

QString VideoSnapItem::snapUrl() const
{
    return d->snapUrl;
}

void VideoSnapItem::setSnapUrl(const QString &url)
{
    d->snapUrl = url;
    ++d->generation;
    emit snapUrlChanged();
    setSnapValid(false);
    d->updateSnap();
    update();
}

bool VideoSnapItem::snapValid() const
{
    return d->snapValid;
}

void VideoSnapItem::setSnapValid(bool valid)
{
    Zelka::assignIfChanged(this, d->snapValid, valid, &VideoSnapItem::snapValidChanged);
}

VideoSnapItem::FillMode VideoSnapItem::fillMode() const
{
    return d->fillMode;
}

void VideoSnapItem::setFillMode(FillMode mode)
{
    if (!Zelka::assignIfChanged(this, d->fillMode, mode, &VideoSnapItem::fillModeChanged))
        return;
    d->updateImplicitSize();
    update();
}

void VideoSnapItem::updateSnap()
{
    d->updateSnap();
}

void VideoSnapItem::fetchAgainIfFailed()
{
    if (d->fetchFailed)
        d->updateSnap();
}

void VideoSnapItem::applyDecodedPicture()
{
    d->applyDecodedPicture();
}

void VideoSnapItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        d->updateImplicitSize();
        d->fetchAgainIfGrown();
        update();
    }
}

void VideoSnapItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        d->fetchAgainIfGrown();
}

QSGNode *VideoSnapItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const bool firstUpdate = !node;
    if (firstUpdate) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setOwnsTexture(true);
    }
    QSize pictureSize;
    bool fetchAgain = false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        pictureSize = d->pictureSize;
        if (firstUpdate || d->imageChanged) {
            // A new node after the scene graph dropped the one whose texture held the
            // picture: the placeholder stands in until the picture is fetched again.
            fetchAgain = d->image.isNull() && pictureSize.isValid();
            // The node owns its texture and releases the one it replaces.
            node->setTexture(window()->createTextureFromImage(d->image.isNull() ? placeholderPicture() : d->image));
            d->image = QImage();
            d->imageChanged = false;
        }
    }
    if (fetchAgain)
        QMetaObject::invokeMethod(this, "updateSnap", Qt::QueuedConnection);
    node->setRect(pictureRect(boundingRect(), d->fillMode, pictureSize));
    return node;
}
