// Record queries by month and day, flags, removal and the device-record addresses.
#include <QDateTime>
#include <QDebug>

#include "apiquery.h"
#include "networkmanager.h"
#include "networkmanager_p.h"
#include "replyenvelope.h"
#include "secretmask.h"
#include "settings.h"

namespace {

// One format serves both ways: it parses the start the page sent and writes the computed end, so
// the stime and etime query items always have the same shape.
const QString kTimeFormat = QStringLiteral("yyyyMMddhhmmss");
const QString kBadStartTime = QStringLiteral("录像开始时间无效.");

// Zero picks the cloud records and any other value the device's: 0 gives "Cloud", while 1 or 2
// both give "Device".
QString recordTypeText(int recordType)
{
    return recordType != 0 ? QStringLiteral("Device") : QStringLiteral("Cloud");
}

// Start and end of a device record; invalid when the start is not "yyyyMMddhhmmss".
struct RecordSpan
{
    QDateTime start;
    QDateTime end;

    // The end is derived from the start in the initializer list, which works only because start is
    // declared before end; a start at 23:59:30 with a duration of 60 ends at 00:00:30 of the next
    // day, since addSecs carries into the date.
    RecordSpan(const QString &startTime, int duration)
        : start(QDateTime::fromString(startTime, kTimeFormat))
        , end(start.addSecs(duration))
    {
    }
    // Only the start is checked: an unparsable start leaves the end invalid too, so this one test
    // covers both.
    bool isValid() const { return start.isValid(); }
};

// A start that is not "yyyyMMddhhmmss" makes no request, but the page waits for its
// answer: it gets a failure with the reason rather than no call at all.
bool refusedBadStart(const RecordSpan &span, const QJSValue &callback)
{
    // Unlike a refusal inside send, this failure reaches the callback synchronously, before the
    // caller's call returns.
    if (span.isValid())
        return false;
    NetworkManagerPrivate::jsCall(callback, false, kBadStartTime);
    return true;
}

// On success the callback gets the named member of the legacy body as text, empty when that member
// is absent; on failure it gets the reply body or the transport's text, and the same text is
// logged.
void valueReply(const QJSValue &callback, const char *operation, const HttpRequest *reply, const QString &member)
{
    if (reply->error != 0) {
        const QString text = NetworkManagerPrivate::failureText(reply);
        qDebug() << (QByteArray(operation) + " error").constData() << text;
        NetworkManagerPrivate::jsCall(callback, false, text);
        return;
    }
    NetworkManagerPrivate::jsCall(callback, true, ReplyEnvelope(reply->data).legacyBody().value(member).toString());
}

} // namespace

void NetworkManager::getRecordListForMonth(int channelId, int year, int month, int recordType, QJSValue callback)
{
    ApiQuery query;
    // The day is fixed at 1 so that only year and month matter; an impossible month makes an
    // invalid date, whose text is empty.
    query.add(QStringLiteral("id"), channelId)
        .add(QStringLiteral("recordType"), recordTypeText(recordType))
        .add(QStringLiteral("period"), QDate(year, month, 1).toString(QStringLiteral("yyyyMM")));
    d->send(d->newRequest(QStringLiteral("api/v1/record/querymonthly?") + query.toString()),
            [callback](HttpRequest *reply) {
                // A failed month query only logs: the callback is not called, so the page hears
                // nothing.
                if (reply->error != 0) {
                    NetworkManagerPrivate::logFailure("getRecordListForMonth", reply);
                    return;
                }
                // Every quote is stripped and each remaining character becomes one array element,
                // so a body of "\"0110\"" yields ["0","1","1","0"].
                const QString text = QString::fromUtf8(reply->data).remove(QLatin1Char('"'));
                QJsonArray days;
                for (const QChar &c : text)
                    days.append(QString(c));
                NetworkManagerPrivate::dataReply(callback, days);
            });
}

void NetworkManager::getRecordListForDay(int channelId, int year, int month, int day, int recordType,
                                         QJSValue callback, int start, int limit)
{
    ApiQuery query;
    query.add(QStringLiteral("id"), channelId)
        .add(QStringLiteral("recordType"), recordTypeText(recordType))
        .add(QStringLiteral("period"), QDate(year, month, day).toString(QStringLiteral("yyyyMMdd")))
        .add(QStringLiteral("start"), start)
        .add(QStringLiteral("limit"), limit);
    d->send(d->newRequest(QStringLiteral("api/v1/record/querydaily?") + query.toString()),
            [callback](HttpRequest *reply) {
                // As with the month query, a failure is logged and the callback is left uncalled.
                if (reply->error != 0) {
                    NetworkManagerPrivate::logFailure("getRecordListForDay", reply);
                    return;
                }
                NetworkManagerPrivate::dataReply(callback, ReplyEnvelope(reply->data).bareObject());
            });
}

void NetworkManager::setRecordImportant(int channelId, QString period, bool important, QJSValue callback)
{
    ApiQuery query;
    query.add(QStringLiteral("id"), channelId)
        .add(QStringLiteral("period"), period)
        .addFlag(QStringLiteral("important"), important);
    // The callback gets (true, "") on success, or false with the failure text.
    d->send(d->newRequest(QStringLiteral("api/v1/record/setimportant?") + query.toString()),
            NetworkManagerPrivate::ackHandler(callback, "setRecordImportant"));
}

void NetworkManager::removeRecord(int channelId, QString period, QJSValue callback)
{
    ApiQuery query;
    query.add(QStringLiteral("id"), channelId).add(QStringLiteral("period"), period);
    d->send(d->newRequest(QStringLiteral("api/v1/record/remove?") + query.toString()),
            NetworkManagerPrivate::ackHandler(callback, "removeRecord"));
}

void NetworkManager::getDeviceRecordUrl(int channelId, QString fileName, QString startTime, int duration,
                                        QJSValue callback)
{
    // The start is validated before anything is built, so a bad start sends no request.
    const RecordSpan span(startTime, duration);
    if (refusedBadStart(span, callback))
        return;
    ApiQuery query;
    query.add(QStringLiteral("channel"), channelId)
        .add(QStringLiteral("file"), fileName)
        .add(QStringLiteral("protocol"), QStringLiteral("flv"))
        .add(QStringLiteral("stime"), startTime)
        .add(QStringLiteral("etime"), span.end.toString(kTimeFormat));
    // The query carries the file name, and the log sees it only after masking.
    qDebug() << SecretMask::text(query.toString());
    d->send(d->newRequest(QStringLiteral("api/v1/devices/record/playback?") + query.toString()),
            [callback](HttpRequest *reply) {
                valueReply(callback, "getDeviceRecordUrl", reply, QStringLiteral("URL"));
            });
}

void NetworkManager::getDeviceRecordDownloadUrl(int channelId, QString fileName, QString startTime, int duration,
                                                QJSValue callback)
{
    const RecordSpan span(startTime, duration);
    if (refusedBadStart(span, callback))
        return;
    // Every part is substituted in one pass and encoded, so a file name holding "%6",
    // "/", "?" or "#" cannot reshape the address.
    const QUrl url = d->server().url(QStringLiteral("/api/v1/record/downloaddevicerecord/%1/%2/%3?start_time=%4&end_time=%5")
                                         .arg(QString::number(channelId), ApiQuery::encode(fileName),
                                              QString::number(duration), ApiQuery::encode(startTime),
                                              span.end.toString(kTimeFormat)));
    // d is a QScopedPointer and cannot be copied into the lambda, so the raw pointer is captured
    // for the second request.
    NetworkManagerPrivate *p = d.data();
    d->send(NetworkManagerPrivate::requestTo(url), [p, channelId, callback](HttpRequest *reply) {
        if (reply->error != 0) {
            // With an empty member, valueReply takes only its failure branch here, logging under
            // the same operation name as the second step.
            valueReply(callback, "getDeviceRecordDownloadUrl", reply, QString());
            return;
        }
        // The first answer's lowercase "url" becomes the streamid of a second request; a missing
        // member still sends it, with an empty streamid.
        const QString streamId = ReplyEnvelope(reply->data).legacyBody().value(QStringLiteral("url")).toString();
        ApiQuery query;
        query.add(QStringLiteral("channel"), channelId).add(QStringLiteral("streamid"), streamId);
        p->send(p->newRequest(QStringLiteral("api/v1/record/downloadrecord/streaminfo?") + query.toString()),
                [callback](HttpRequest *second) {
                    // The page receives the second answer's PlaybackFileURL, or that request's
                    // failure text, never anything from the first answer directly.
                    valueReply(callback, "getDeviceRecordDownloadUrl", second, QStringLiteral("PlaybackFileURL"));
                });
    });
}
