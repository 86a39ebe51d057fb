/*
 * Serves the record calls of the test server's API from the shared SeedData. The constructor
 * builds a table from exact call names to member handlers. handlerFor sends any name under the
 * device download prefix to one handler, because that path carries its own arguments. handle()
 * answers 404 when no handler matches and otherwise calls the handler with the name and query.
 * Each handler first checks its query items and answers badRequest if any is missing or malformed,
 * then reads or changes SeedData or builds an address.
 */
#include "recordapiroutes.h"

#include "apicall.h"
#include "recordroutes.h"
#include "seeddata.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace ApiCall;

namespace {

// Matched by prefix rather than by table key, because the channel, file and duration follow it
// inside the path.
const QString kDeviceDownload = QStringLiteral("record/downloaddevicerecord/");

// True only when text has exactly length characters and all of them are decimal digits: "202405"
// with length 6 passes, while "20245" and "2024a5" fail. Empty text fails because the pattern
// needs at least one digit.
bool isDigits(const QString &text, int length)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return text.size() == length && digits.match(text).hasMatch();
}

// Accepts 14-digit stamps such as "20240501123000". An impossible date or time, for example month
// 13 or hour 25, gives an invalid QDateTime and is rejected.
bool isTimeStamp(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss")).isValid();
}

} // namespace

RecordApiRoutes::RecordApiRoutes(SeedData &data)
    : m_data(data)
{
    // Only exact names go in this table; the download call is recognised by prefix in handlerFor
    // instead.
    m_routes = {
        {QStringLiteral("record/querymonthly"), &RecordApiRoutes::recordMonth},
        {QStringLiteral("record/querydaily"), &RecordApiRoutes::recordDay},
        {QStringLiteral("record/setimportant"), &RecordApiRoutes::recordImportant},
        {QStringLiteral("record/remove"), &RecordApiRoutes::recordRemove},
        {QStringLiteral("devices/record/playback"), &RecordApiRoutes::deviceRecordPlayback},
        {QStringLiteral("record/downloadrecord/streaminfo"), &RecordApiRoutes::deviceRecordStreamInfo},
    };
}

// The prefix is tested first, so a download name never reaches the table. An unknown name gives
// nullptr, which handles() reports as not served and handle() turns into 404.
RecordApiRoutes::Handler RecordApiRoutes::handlerFor(const QString &name) const
{
    if (name.startsWith(kDeviceDownload))
        return &RecordApiRoutes::deviceRecordDownload;
    return m_routes.value(name, nullptr);
}

bool RecordApiRoutes::handles(const QString &name) const
{
    return handlerFor(name) != nullptr;
}

HttpResponse RecordApiRoutes::handle(const QString &name, const TestServerRequest &, const QUrlQuery &query)
{
    const Handler handler = handlerFor(name);
    if (!handler)
        return notFound(QStringLiteral("no such call"));
    // Calls the chosen member on this instance through the pointer-to-member.
    return (this->*handler)(name, query);
}

HttpResponse RecordApiRoutes::recordMonth(const QString &, const QUrlQuery &query)
{
    int channelId = 0;
    const QString type = item(query, "recordType");
    const QString period = item(query, "period");
    // Appends "01" so that a yyyyMM period parses as a full date. For example, "202402" gives 1
    // February 2024, whose daysInMonth is 29. The separate digit check still requires exactly six
    // digits.
    const QDate first = QDate::fromString(period + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
    if (!intItem(query, "id", &channelId) || !isDigits(period, 6) || !first.isValid()
        || (type != QLatin1String("Cloud") && type != QLatin1String("Device")))
        return badRequest(QStringLiteral("id, recordType and period (yyyyMM) expected"));
    // One character per day of the month, '1' when the seed data has records for that channel,
    // record kind and day. For February 2024 this is a 29-character string.
    QByteArray days;
    for (int day = 1; day <= first.daysInMonth(); ++day)
        days += m_data.hasRecords(channelId, type == QLatin1String("Device"), day) ? '1' : '0';
    // The day string is quoted so that the body is a JSON string literal, not an object.
    return HttpResponse::bytes('"' + days + '"', "application/json; charset=utf-8");
}

HttpResponse RecordApiRoutes::recordDay(const QString &, const QUrlQuery &query)
{
    int channelId = 0;
    int start = 0;
    int limit = 0;
    const QString type = item(query, "recordType");
    const QString period = item(query, "period");
    if (!intItem(query, "id", &channelId) || !intItem(query, "start", &start) || !intItem(query, "limit", &limit)
        || !QDate::fromString(period, QStringLiteral("yyyyMMdd")).isValid()
        || (type != QLatin1String("Cloud") && type != QLatin1String("Device")))
        return badRequest(QStringLiteral("id, recordType, period (yyyyMMdd), start and limit expected"));
    const QJsonArray all = m_data.dayRecords(channelId, type == QLatin1String("Device"), period);
    QJsonArray list;
    // A start below 0 is treated as 0, and at most limit items are copied. With 10 records, start
    // 8 and limit 5, the list holds items 8 and 9 while total stays 10. A limit of 0 or less gives
    // an empty list.
    for (int i = qMax(0, start); i < all.size() && list.size() < limit; ++i)
        list.append(all.at(i));
    return HttpResponse::json(QJsonObject{{QStringLiteral("total"), all.size()}, {QStringLiteral("list"), list}});
}

HttpResponse RecordApiRoutes::recordImportant(const QString &, const QUrlQuery &query)
{
    int channelId = 0;
    const QString important = item(query, "important");
    // Only the exact lowercase strings "true" and "false" are accepted.
    if (!intItem(query, "id", &channelId) || (important != QLatin1String("true") && important != QLatin1String("false")))
        return badRequest(QStringLiteral("id, period and important expected"));
    // period is not checked for form here; whatever arrives, including an empty value, is decided
    // by recordExists.
    if (!m_data.recordExists(channelId, item(query, "period")))
        return notFound(QStringLiteral("录像不存在"));
    m_data.setRecordImportant(channelId, item(query, "period"), important == QLatin1String("true"));
    return HttpResponse::envelope({});
}

HttpResponse RecordApiRoutes::recordRemove(const QString &, const QUrlQuery &query)
{
    int channelId = 0;
    if (!intItem(query, "id", &channelId))
        return badRequest(QStringLiteral("id and period expected"));
    if (!m_data.recordExists(channelId, item(query, "period")))
        return notFound(QStringLiteral("录像不存在"));
    m_data.removeRecord(channelId, item(query, "period"));
    return HttpResponse::envelope({});
}

HttpResponse RecordApiRoutes::deviceRecordPlayback(const QString &, const QUrlQuery &query)
{
    int channelId = 0;
    if (!intItem(query, "channel", &channelId) || item(query, "file").isEmpty()
        || !isTimeStamp(item(query, "stime")) || !isTimeStamp(item(query, "etime")))
        return badRequest(QStringLiteral("channel, file, stime and etime expected"));
    // Both stamps have already parsed. A negative span means etime is before stime, while equal
    // stamps give 0 and pass.
    if (RecordRoutes::spanSeconds(item(query, "stime"), item(query, "etime")) < 0)
        return badRequest(QStringLiteral("etime before stime"));
    // The seed data gives an empty channel object for an unknown channel id.
    if (m_data.channel(channelId).isEmpty())
        return notFound(QStringLiteral("通道不存在"));
    return HttpResponse::envelope(
        {{QStringLiteral("URL"), RecordRoutes::devicePlaybackPath(channelId, item(query, "stime"), item(query, "etime"))}});
}

HttpResponse RecordApiRoutes::deviceRecordDownload(const QString &name, const QUrlQuery &query)
{
    // record/downloaddevicerecord/<channel>/<file>/<duration>
    const QStringList parts = name.split(QLatin1Char('/'));
    bool channelOk = false;
    bool durationOk = false;
    // Splitting "record/downloaddevicerecord/3/f.mp4/60" gives five parts: channel at index 2,
    // file at 3 and duration at 4. value() returns an empty string for a missing index, so toInt
    // fails rather than reading out of range.
    const int channelId = parts.value(2).toInt(&channelOk);
    parts.value(4).toInt(&durationOk);
    // The size test comes before parts.at(3), so short-circuit evaluation keeps that index in
    // range. The duration is only checked to be an integer.
    if (parts.size() != 5 || !channelOk || !durationOk || parts.at(3).isEmpty()
        || !isTimeStamp(item(query, "start_time")) || !isTimeStamp(item(query, "end_time")))
        return badRequest(QStringLiteral("channel/file/duration and start_time, end_time expected"));
    if (m_data.channel(channelId).isEmpty())
        return notFound(QStringLiteral("通道不存在"));
    // The returned stream name is built from the channel and the raw start_time text.
    return HttpResponse::envelope({{QStringLiteral("url"), QStringLiteral("devstream-%1-%2").arg(channelId).arg(item(query, "start_time"))}});
}

HttpResponse RecordApiRoutes::deviceRecordStreamInfo(const QString &, const QUrlQuery &query)
{
    int channelId = 0;
    const QString streamId = item(query, "streamid");
    // Limits streamid to letters, digits, underscore and hyphen, because it is placed into the
    // returned file path; slashes and dots are rejected. An empty id fails because the pattern
    // needs one character.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!intItem(query, "channel", &channelId) || !safe.match(streamId).hasMatch())
        return badRequest(QStringLiteral("channel and streamid expected"));
    // Unlike playback and download, the channel is not looked up in the seed data here.
    return HttpResponse::envelope({{QStringLiteral("PlaybackFileURL"),
                                    QStringLiteral("/download/device/%1/%2.mp4").arg(channelId).arg(streamId)}});
}
