/*
 * Answers the test server's REST calls from seeded data, shaped the way the platform answers them.
 * `handle` first stores the per-request context and rejects unknown paths. It then finds the
 * caller from the "token" header and refuses non-public calls without one. Last, it passes the
 * parsed query to the alarm routes, the record routes or a member handler looked up by call name.
 * Tokens are not stored: each is derived from the context token and the user name, so any
 * request's token maps back to its user. Load and disk figures follow the wall clock unless still
 * mode is set.
 */
#include "apiroutes.h"

#include "apicall.h"
#include "seeddata.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrlQuery>

#include <cmath>

using namespace ApiCall;

namespace {

// Both the route table's keys and `callName` strip exactly this prefix, using its size as the cut
// point.
const QString kPrefix = QStringLiteral("/api/v1/");

// The RTSP mount for a channel is its "_Stream" value. A missing or empty value falls back to
// "h264".
QString mountOf(const QJsonObject &channel)
{
    const QString stream = channel.value(QLatin1String("_Stream")).toString();
    return stream.isEmpty() ? QStringLiteral("h264") : stream;
}

// A load series that moves with the wall clock, so that polls see changing figures.
QJsonArray loadSeries(int points, int intervalSeconds, double base, double swing, double period, double scale)
{
    // Each point is rounded to two decimals. For example, base 0.35, swing 0.25, scale 1 and sin
    // at 1 give 0.6.
    QJsonArray series;
    const QDateTime now = QDateTime::currentDateTime();
    // i counts down, so the series runs oldest first and ends at now. With 3 points and a 2 s
    // interval the times are now-4s, now-2s and now.
    for (int i = points - 1; i >= 0; --i) {
        const QDateTime at = now.addSecs(-qint64(i) * intervalSeconds);
        const double t = double(at.toSecsSinceEpoch());
        // The sine takes absolute epoch seconds, so two polls a moment apart see neighbouring
        // values rather than a restarted curve. A period of 20 means a full cycle about every 126
        // s (2π·20).
        const double use = std::round((base + swing * std::sin(t / period)) * scale * 100.0) / 100.0;
        series.append(QJsonObject{{QStringLiteral("time"), at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                                  {QStringLiteral("use"), use}});
    }
    return series;
}

// Disks fill and free a little over time: up to 1 % of their size around the seeded use.
QJsonArray drifting(const QJsonArray &disks)
{
    // A sine period of 30 gives a full cycle about every 188 s. Adding the disk index shifts each
    // disk's phase so they do not move in step.
    const double t = double(QDateTime::currentSecsSinceEpoch());
    QJsonArray result;
    for (int i = 0; i < disks.size(); ++i) {
        QJsonObject disk = disks.at(i).toObject();
        const double size = disk.value(QLatin1String("Size")).toDouble();
        const double seeded = disk.value(QLatin1String("Used")).toDouble();
        // For a disk of Size 100 and seeded Used 40, used swings between 39 and 41. qBound keeps
        // it within 0..Size even when the seeded value sits near either end.
        const double used = qBound(0.0, seeded + 0.01 * size * std::sin(t / 30.0 + i), size);
        disk.insert(QStringLiteral("Used"), std::round(used * 100.0) / 100.0);
        // FreeSpace comes from the bounded figure, so Used plus FreeSpace stays at Size up to
        // rounding.
        disk.insert(QStringLiteral("FreeSpace"), std::round((size - used) * 100.0) / 100.0);
        result.append(disk);
    }
    return result;
}

} // namespace

// The alarm and record routes work on the same SeedData as this class, so changes made through one
// are seen by the others.
ApiRoutes::ApiRoutes(SeedData &data)
    : m_data(data)
    , m_alarms(data)
    , m_records(data)
{
    // Keys are call names after "/api/v1/". An exact match is required, so a trailing slash or
    // different case finds no handler.
    m_routes = {
        {QStringLiteral("login"), &ApiRoutes::login},
        {QStringLiteral("logout"), &ApiRoutes::logout},
        {QStringLiteral("getuserinfo"), &ApiRoutes::userInfo},
        {QStringLiteral("getotherconfig"), &ApiRoutes::otherConfig},
        {QStringLiteral("getserverinfo"), &ApiRoutes::serverInfo},
        {QStringLiteral("advertisinglist"), &ApiRoutes::adverts},
        {QStringLiteral("state/top"), &ApiRoutes::serverState},
        {QStringLiteral("devices"), &ApiRoutes::devices},
        {QStringLiteral("channels"), &ApiRoutes::channels},
        {QStringLiteral("labelchannel/info"), &ApiRoutes::groups},
        {QStringLiteral("labelowninfo"), &ApiRoutes::groupDevices},
        {QStringLiteral("labeldeviceowninfo"), &ApiRoutes::groupDeviceChannels},
        {QStringLiteral("own/label/channels"), &ApiRoutes::groupChannelList},
        {QStringLiteral("favorites"), &ApiRoutes::favourites},
        {QStringLiteral("addfavoriteschannel"), &ApiRoutes::addFavourite},
        {QStringLiteral("deletefavoriteschannel"), &ApiRoutes::deleteFavourite},
        {QStringLiteral("gettoken"), &ApiRoutes::channelToken},
        {QStringLiteral("devices/channelstream"), &ApiRoutes::channelStream},
        {QStringLiteral("devices/stopchannelstream"), &ApiRoutes::stopChannelStream},
        {QStringLiteral("ptzcontrol"), &ApiRoutes::ptzControl},
    };
}

// "/api/v2/channels" is the only call outside the v1 prefix. Any "ws_talk/" name is matched before
// the table so that every device and channel suffix resolves. A null result means the path is not
// served by this table, and `handles` relies on that.
ApiRoutes::Handler ApiRoutes::handlerFor(const QString &path) const
{
    if (path == QLatin1String("/api/v2/channels"))
        return &ApiRoutes::channelsById;
    if (!path.startsWith(kPrefix))
        return nullptr;
    const QString name = path.mid(kPrefix.size());
    if (name.startsWith(QLatin1String("ws_talk/")))
        return &ApiRoutes::talkWithoutUpgrade;
    return m_routes.value(name, nullptr);
}

// Paths outside the prefix, including the v2 call, give an empty name, which neither the alarm nor
// the record routes claim.
QString ApiRoutes::callName(const QString &path)
{
    return path.startsWith(kPrefix) ? path.mid(kPrefix.size()) : QString();
}

// A path counts as handled if the table, the alarm routes or the record routes know it. `handle`
// uses this to answer 404 before any token check.
bool ApiRoutes::handles(const QString &path) const
{
    const QString name = callName(path);
    return handlerFor(path) != nullptr || m_alarms.handles(name) || m_records.handles(name);
}

// Matching is exact on the path, which holds no query string. Every "ws_talk/" path is open.
bool ApiRoutes::isPublic(const QString &path)
{
    static const QStringList open = {QStringLiteral("/api/v1/login"), QStringLiteral("/api/v1/getotherconfig"),
                                     QStringLiteral("/api/v1/advertisinglist")};
    return open.contains(path) || path.startsWith(QLatin1String("/api/v1/ws_talk/"));
}

// The first seeded user gets the context token unchanged. Any other user gets that token, a dash
// and the first 8 hex digits of the MD5 of the UTF-8 name, so accounts get distinct tokens without
// any stored state.
QString ApiRoutes::tokenOf(const QString &userName) const
{
    if (userName == m_data.firstUserName())
        return m_context.token;
    return m_context.token + QLatin1Char('-')
           + QString::fromLatin1(QCryptographicHash::hash(userName.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
}

// This is a linear scan over the seeded users. An empty header never matches, even if a derived
// token were empty, and no match gives an empty name.
QString ApiRoutes::userOfToken(const QByteArray &token) const
{
    for (const QString &name : m_data.userNames()) {
        if (!token.isEmpty() && tokenOf(name).toLatin1() == token)
            return name;
    }
    return {};
}

// The context must be stored before `userOfToken` runs, because `tokenOf` reads it. Unknown paths
// get 404 even without a token. A public call goes on with an empty `m_user`.
HttpResponse ApiRoutes::handle(const TestServerRequest &request, const Context &context)
{
    m_context = context;
    if (!handles(request.path))
        return notFound(QStringLiteral("no such call"));
    m_user = userOfToken(request.header("token"));
    if (m_user.isEmpty() && !isPublic(request.path))
        return HttpResponse::text(401, "未登录或登录已失效");
    const QUrlQuery query(QString::fromUtf8(request.rawQuery));
    const QString name = callName(request.path);
    // The alarm routes are asked first, then the record routes. A name claimed by them never
    // reaches the table handler.
    if (m_alarms.handles(name))
        return m_alarms.handle(name, request, query);
    if (m_records.handles(name))
        return m_records.handle(name, request, query);
    // At this point `handles` was true and neither sub-router claimed the name, so `handlerFor`
    // returns a non-null handler here.
    return (this->*handlerFor(request.path))(request, query);
}

HttpResponse ApiRoutes::login(const TestServerRequest &, const QUrlQuery &query)
{
    // An unknown name yields an empty user. The client must send the lowercase hex MD5 of the
    // stored password, compared case-sensitively. The emptiness check stops an unknown user from
    // matching the hash of an empty password.
    const QJsonObject user = m_data.user(item(query, "username"));
    const QByteArray expected = QCryptographicHash::hash(user.value(QLatin1String("Password")).toString().toLatin1(),
                                                         QCryptographicHash::Md5).toHex();
    if (user.isEmpty() || item(query, "password").toLatin1() != expected)
        return HttpResponse::text(401, "用户名或密码错误");
    // The captcha is only checked when the seed data requires it, and case is ignored.
    if (m_data.captchaRequired()
        && item(query, "captcha").compare(m_data.captcha(), Qt::CaseInsensitive) != 0)
        return HttpResponse::text(400, "验证码错误");
    // The token is derived from the name as sent, which matched a seeded user above. TokenTimeout
    // is 604800 s, which is seven days.
    return HttpResponse::envelope({{QStringLiteral("Token"), tokenOf(item(query, "username"))},
                                   {QStringLiteral("TokenTimeout"), 604800}});
}

// Only POST is accepted. Because tokens are derived rather than stored, nothing is revoked, and
// the old token keeps working.
HttpResponse ApiRoutes::logout(const TestServerRequest &request, const QUrlQuery &)
{
    if (request.method != "POST")
        return HttpResponse::text(405, "POST expected");
    return HttpResponse::envelope({});
}

// This call is not public, so `m_user` here is the caller found from the token.
HttpResponse ApiRoutes::userInfo(const TestServerRequest &, const QUrlQuery &)
{
    const QJsonObject user = m_data.user(m_user);
    return HttpResponse::envelope({{QStringLiteral("UserInfo"), user.value(QLatin1String("UserInfo"))}});
}

HttpResponse ApiRoutes::otherConfig(const TestServerRequest &, const QUrlQuery &)
{
    return HttpResponse::envelope(m_data.otherConfig());
}

// ServerTime is taken at each call in local time, with no zone suffix.
HttpResponse ApiRoutes::serverInfo(const TestServerRequest &, const QUrlQuery &)
{
    QJsonObject info = m_data.serverInfo();
    info.insert(QStringLiteral("ServerTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return HttpResponse::envelope(info);
}

// This answer is bare JSON, not wrapped in the envelope.
HttpResponse ApiRoutes::adverts(const TestServerRequest &, const QUrlQuery &)
{
    return HttpResponse::json(m_data.adverts());
}

void ApiRoutes::setStillLoad(bool still)
{
    m_stillLoad = still;
}

// A missing Points value defaults to 30 and is clamped to 1..1000, so a seeded 0 gives one point.
// A missing interval defaults to 2 s, with a minimum of 1.
HttpResponse ApiRoutes::serverState(const TestServerRequest &, const QUrlQuery &)
{
    const QJsonObject load = m_data.load();
    const int points = qBound(1, load.value(QLatin1String("Points")).toInt(30), 1000);
    const int interval = qMax(1, load.value(QLatin1String("IntervalSeconds")).toInt(2));
    // Still: no samples, so that the charts do not move.
    const auto series = [&](double base, double swing, double period) {
        return m_stillLoad ? QJsonArray() : loadSeries(points, interval, base, swing, period, 1.0);
    };
    return HttpResponse::json(QJsonObject{
        {QStringLiteral("cpuData"), series(0.35, 0.25, 20.0)},
        {QStringLiteral("memData"), series(0.55, 0.10, 60.0)},
        // Mbps within the bandwidth chart's first 10 Mbps, so that it shows them unzoomed.
        {QStringLiteral("netUpData"), series(4.0, 3.0, 15.0)},
        {QStringLiteral("netDownData"), series(6.0, 3.5, 25.0)},
        {QStringLiteral("diskData"), m_stillLoad ? m_data.disks() : drifting(m_data.disks())},
    });
}

// Both start and limit are required. DeviceCount is the total before paging, so a client can
// compute how many pages there are.
HttpResponse ApiRoutes::devices(const TestServerRequest &, const QUrlQuery &query)
{
    int start = 0;
    int limit = 0;
    if (!intItem(query, "start", &start) || !intItem(query, "limit", &limit))
        return badRequest(QStringLiteral("start and limit expected"));
    const QList<QJsonObject> all = m_data.devices();
    return HttpResponse::envelope({{QStringLiteral("DeviceCount"), all.size()},
                                   {QStringLiteral("Devices"), publicArray(page(all, start, limit))}});
}

// "device" is optional and stays -1 when absent. A non-empty "subset" switches to the sub-channel
// list and ignores the device filter.
HttpResponse ApiRoutes::channels(const TestServerRequest &, const QUrlQuery &query)
{
    int start = 0;
    int limit = 0;
    if (!intItem(query, "start", &start) || !intItem(query, "limit", &limit))
        return badRequest(QStringLiteral("start and limit expected"));
    int deviceId = -1;
    if (query.hasQueryItem(QStringLiteral("device")) && !intItem(query, "device", &deviceId))
        return badRequest(QStringLiteral("device must be a number"));
    const QString subset = item(query, "subset");
    QList<QJsonObject> found = subset.isEmpty() ? m_data.topChannels(deviceId) : m_data.subChannels(subset);
    const QString online = item(query, "online");
    const QString search = item(query, "q");
    const bool withDevice = item(query, "getdevinfo") == QLatin1String("true");
    QList<QJsonObject> matching;
    // The channel is copied by value, so the DevID and DevName added below never reach the seeded
    // data.
    for (QJsonObject channel : found) {
        const bool isOnline = channel.value(QLatin1String("Online")).toInt() != 0;
        // Only the exact values "true" and "false" filter by online state. Any other value, or
        // none, keeps every channel.
        if ((online == QLatin1String("true") && !isOnline) || (online == QLatin1String("false") && isOnline))
            continue;
        if (!search.isEmpty() && !channel.value(QLatin1String("Name")).toString().contains(search, Qt::CaseInsensitive))
            continue;
        if (withDevice) {
            const int owner = channel.value(QLatin1String("ParentDeviceID")).toInt();
            channel.insert(QStringLiteral("DevID"), owner);
            channel.insert(QStringLiteral("DevName"), m_data.device(owner).value(QLatin1String("DeviceName")));
        }
        matching.append(channel);
    }
    // ChannelCount counts the channels left after filtering but before paging.
    return HttpResponse::envelope({{QStringLiteral("ChannelCount"), matching.size()},
                                   {QStringLiteral("Channels"), publicArray(page(matching, start, limit))}});
}

// The ids are comma-separated, and empty pieces such as in "3,,7" are skipped. The first
// non-numeric piece turns the whole answer into 400. Unknown ids are silently left out.
HttpResponse ApiRoutes::channelsById(const TestServerRequest &, const QUrlQuery &query)
{
    QJsonArray data;
    for (const QString &text : item(query, "channels").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const QJsonObject channel = m_data.channel(text.toInt(&ok));
        if (!ok)
            return badRequest(QStringLiteral("channel ids must be numbers"));
        if (channel.isEmpty())
            continue;
        QJsonObject entry = SeedData::publicObject(channel);
        const int owner = channel.value(QLatin1String("ParentDeviceID")).toInt();
        entry.insert(QStringLiteral("DevName"), m_data.device(owner).value(QLatin1String("DeviceName")));
        data.append(entry);
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("data"), data}});
}

HttpResponse ApiRoutes::groups(const TestServerRequest &, const QUrlQuery &)
{
    return HttpResponse::json(QJsonObject{{QStringLiteral("data"), publicArray(m_data.groups())}});
}

// This returns the distinct devices owning the group's channels, in the order they are first seen.
HttpResponse ApiRoutes::groupDevices(const TestServerRequest &, const QUrlQuery &query)
{
    int labelId = 0;
    if (!intItem(query, "labelid", &labelId))
        return badRequest(QStringLiteral("labelid expected"));
    QList<int> deviceIds;
    for (int channelId : m_data.groupChannels(labelId)) {
        const int owner = m_data.channel(channelId).value(QLatin1String("ParentDeviceID")).toInt();
        if (!deviceIds.contains(owner))
            deviceIds.append(owner);
    }
    QJsonArray data;
    for (int deviceId : deviceIds) {
        const QJsonObject device = m_data.device(deviceId);
        data.append(QJsonObject{{QStringLiteral("ID"), deviceId},
                                {QStringLiteral("Name"), device.value(QLatin1String("DeviceName"))},
                                {QStringLiteral("Online"), device.value(QLatin1String("Online"))}});
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("data"), data}});
}

// From the group's channels, only those owned by the given device are kept.
HttpResponse ApiRoutes::groupDeviceChannels(const TestServerRequest &, const QUrlQuery &query)
{
    int labelId = 0;
    int deviceId = 0;
    if (!intItem(query, "labelid", &labelId) || !intItem(query, "deviceid", &deviceId))
        return badRequest(QStringLiteral("labelid and deviceid expected"));
    QList<QJsonObject> found;
    for (int channelId : m_data.groupChannels(labelId)) {
        const QJsonObject channel = m_data.channel(channelId);
        if (channel.value(QLatin1String("ParentDeviceID")).toInt() == deviceId)
            found.append(channel);
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("data"), publicArray(found)}});
}

// ChannelOnline is coerced to a number so a non-numeric seed value reads as 0.
HttpResponse ApiRoutes::groupChannelList(const TestServerRequest &, const QUrlQuery &query)
{
    int labelId = 0;
    if (!intItem(query, "labelid", &labelId))
        return badRequest(QStringLiteral("labelid expected"));
    QJsonArray data;
    for (int channelId : m_data.groupChannels(labelId)) {
        const QJsonObject channel = m_data.channel(channelId);
        data.append(QJsonObject{{QStringLiteral("ChannelId"), channelId},
                                {QStringLiteral("ChannelName"), channel.value(QLatin1String("Name"))},
                                {QStringLiteral("DeviceId"), channel.value(QLatin1String("ParentDeviceID"))},
                                {QStringLiteral("ChannelOnline"), channel.value(QLatin1String("Online")).toInt()}});
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("data"), data}});
}

// A device is listed only if at least one of its top-level channels has FavoritesChannel equal to
// 1, and only those channels are nested under it.
HttpResponse ApiRoutes::favourites(const TestServerRequest &, const QUrlQuery &)
{
    QJsonArray devices;
    for (const QJsonObject &device : m_data.devices()) {
        QJsonArray channels;
        for (const QJsonObject &channel : m_data.topChannels(device.value(QLatin1String("DeviceID")).toInt())) {
            if (channel.value(QLatin1String("FavoritesChannel")).toInt() == 1)
                channels.append(SeedData::publicObject(channel));
        }
        if (channels.isEmpty())
            continue;
        QJsonObject entry = SeedData::publicObject(device);
        entry.insert(QStringLiteral("channels"), channels);
        devices.append(entry);
    }
    return HttpResponse::envelope({{QStringLiteral("Devices"), devices}});
}

// This is shared by the add and delete calls. A false result from the seed data becomes 404.
HttpResponse ApiRoutes::setFavourite(const QUrlQuery &query, bool favourite)
{
    int deviceId = 0;
    int channelId = 0;
    if (!intItem(query, "device", &deviceId) || !intItem(query, "channel", &channelId))
        return badRequest(QStringLiteral("device and channel expected"));
    if (!m_data.setFavourite(deviceId, channelId, favourite))
        return notFound(QStringLiteral("通道不存在"));
    return HttpResponse::envelope({});
}

HttpResponse ApiRoutes::addFavourite(const TestServerRequest &, const QUrlQuery &query)
{
    return setFavourite(query, true);
}

HttpResponse ApiRoutes::deleteFavourite(const TestServerRequest &, const QUrlQuery &query)
{
    return setFavourite(query, false);
}

// The play token embeds the context token, not the caller's own token.
HttpResponse ApiRoutes::channelToken(const TestServerRequest &, const QUrlQuery &query)
{
    int channelId = 0;
    if (!intItem(query, "channel", &channelId))
        return badRequest(QStringLiteral("channel expected"));
    if (m_data.channel(channelId).isEmpty())
        return notFound(QStringLiteral("通道不存在"));
    return HttpResponse::envelope({{QStringLiteral("Token"), QStringLiteral("play-%1-%2").arg(channelId).arg(m_context.token)}});
}

// Checks run in this order: parameters, then that the channel exists on that device, then
// keepalive. A keepalive therefore succeeds without a token, even for an offline channel.
HttpResponse ApiRoutes::channelStream(const TestServerRequest &, const QUrlQuery &query)
{
    int deviceId = 0;
    int channelId = 0;
    if (!intItem(query, "device", &deviceId) || !intItem(query, "channel", &channelId))
        return badRequest(QStringLiteral("device and channel expected"));
    const QJsonObject channel = m_data.channel(channelId);
    if (channel.isEmpty() || channel.value(QLatin1String("ParentDeviceID")).toInt() != deviceId)
        return notFound(QStringLiteral("通道不存在"));
    if (item(query, "type") == QLatin1String("keepalive"))
        return HttpResponse::envelope({});
    if (item(query, "token").isEmpty())
        return badRequest(QStringLiteral("token expected"));
    if (channel.value(QLatin1String("Online")).toInt() == 0)
        return HttpResponse::text(503, "通道离线");
    // The protocol name is uppercased first, so "flv" and "FLV" are treated alike. Only RTSP
    // yields an absolute URL with the RTSP port and mount. FLV and HLS give relative paths keyed
    // by channel id.
    const QString protocol = item(query, "protocol").toUpper();
    QString url;
    if (protocol == QLatin1String("RTSP"))
        url = QStringLiteral("rtsp://127.0.0.1:%1/live/%2").arg(m_context.rtspPort).arg(mountOf(channel));
    else if (protocol == QLatin1String("FLV"))
        url = QStringLiteral("/live/%1.flv").arg(channelId);
    else if (protocol == QLatin1String("HLS"))
        url = QStringLiteral("/hls/live/%1/index.m3u8").arg(channelId);
    else
        return badRequest(QStringLiteral("不支持的协议: ") + protocol);
    // The keepalive URL points back at this same call, which answers "type=keepalive" early.
    return HttpResponse::envelope({{QStringLiteral("URL"), url},
                                   {QStringLiteral("KeepaliveURL"), QStringLiteral("/api/v1/devices/channelstream")}});
}

// Only the parameters are validated. No stream state is kept, so a stop always succeeds once they
// are valid.
HttpResponse ApiRoutes::stopChannelStream(const TestServerRequest &, const QUrlQuery &query)
{
    int deviceId = 0;
    int channelId = 0;
    if (!intItem(query, "device", &deviceId) || !intItem(query, "channel", &channelId))
        return badRequest(QStringLiteral("device and channel expected"));
    const QString type = item(query, "stream_type");
    if (type != QLatin1String("play") && type != QLatin1String("playback"))
        return badRequest(QStringLiteral("stream_type must be play or playback"));
    return HttpResponse::envelope({});
}

HttpResponse ApiRoutes::ptzControl(const TestServerRequest &, const QUrlQuery &query)
{
    // The empty string is in the list, so an empty command or direction is accepted. The parameter
    // itself must still be present.
    static const QStringList words = {QString(), QStringLiteral("stop"), QStringLiteral("zoomin"),
                                      QStringLiteral("zoomout"), QStringLiteral("up"), QStringLiteral("down"),
                                      QStringLiteral("left"), QStringLiteral("right")};
    int deviceId = 0;
    int channelId = 0;
    int speed = 0;
    if (!intItem(query, "device", &deviceId) || !intItem(query, "channel", &channelId) || !intItem(query, "speed", &speed))
        return badRequest(QStringLiteral("device, channel and speed expected"));
    if (!query.hasQueryItem(QStringLiteral("command")) || !query.hasQueryItem(QStringLiteral("direction"))
        || !words.contains(item(query, "command")) || !words.contains(item(query, "direction")))
        return badRequest(QStringLiteral("unknown command or direction"));
    // The channel must belong to the given device. No movement is recorded.
    if (m_data.channel(channelId).value(QLatin1String("ParentDeviceID")).toInt() != deviceId)
        return notFound(QStringLiteral("通道不存在"));
    return HttpResponse::envelope({});
}

// Any plain request to a "ws_talk/" path that reaches this handler is answered 400.
HttpResponse ApiRoutes::talkWithoutUpgrade(const TestServerRequest &, const QUrlQuery &)
{
    return badRequest(QStringLiteral("WebSocket upgrade expected"));
}
