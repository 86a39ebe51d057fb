/*
 * Serves a test client's HTTP/JSON traffic in a hostile form while the mode is on. It keeps the
 * current settings (on, canary path, other-host port) and builds the vast snapshot fixtures
 * through MediaFixtures when switched on. Requests first pass through unwrapped(). Paths for which
 * answers() is true get answer(): whole fixture bytes for snapshots, or a picture signature sent
 * as an endless body. Every other whole JSON answer goes through rewritten(), which walks the JSON
 * tree and changes each string according to its field name. A per-field counter, kept for the
 * object's life, alternates which path values name the other host.
 */
#include "hostilemode.h"

#include "mediafixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

namespace {

const QString kOtherHost = QStringLiteral("127.0.0.2");

// Fields whose values go back to the server or steer the client as they came: made hostile
// they would only end the walk early, at doors other tests cover.
const QSet<QString> &machineKeys()
{
    // Built once on first use. Matching is exact and case-sensitive, so "url" and "Url" are
    // different keys.
    static const QSet<QString> keys = {
        QStringLiteral("Token"), QStringLiteral("TokenTimeout"), QStringLiteral("AllMediaType"),
        QStringLiteral("MapCentre"), QStringLiteral("MapKey"), QStringLiteral("MapDeviceId"),
        QStringLiteral("Transport"), QStringLiteral("CurPlayStreamType"), QStringLiteral("Protocol"),
        QStringLiteral("_Stream"), QStringLiteral("Unit"), QStringLiteral("url"), // a device playback's stream id
    };
    return keys;
}

// Matches empty text, text made only of digits, signs, dots, colons, commas and spaces (e.g.
// "12:30" or "1.5, 2"), or text opening with a yyyy-mm-dd date; "Gate 3" does not match.
bool isMachineText(const QString &text)
{
    static const QRegularExpression numberOrTime(QStringLiteral("^[-+0-9.:, ]*$|^\\d{4}-\\d{2}-\\d{2}"));
    return text.isEmpty() || numberOrTime.match(text).hasMatch();
}

// Paths whose answer is a signature followed by filler that never stops.
bool isEndlessPicture(const QString &path)
{
    return path.startsWith(QLatin1String("/media/advert/")) || path == QLatin1String("/api/v1/captcha")
           || path.startsWith(QLatin1String("/snap/alarm/")) || path.startsWith(QLatin1String("/tiles/"))
           || path == QLatin1String("/media/record-snap.jpg");
}

// Alarm pictures under "/snap/alarm/" are excluded, so "/snap/alarm/a.h264" gets an endless body
// rather than a vast snapshot.
bool isSnapshot(const QString &path)
{
    return path.startsWith(QLatin1String("/snap/")) && !isEndlessPicture(path)
           && (path.endsWith(QLatin1String(".h264")) || path.endsWith(QLatin1String(".h265")));
}

// H.264 snapshots are 8192 x 8192, past what any level of a codec allows; H.265 ones are
// 8192 x 4352, the most a level allows.
QString vastSnapshotName(const QString &path)
{
    // Only reached for .h264 or .h265 paths, so any path that is not .h265 is H.264; the names
    // must match those in vastSnapshotRecipes().
    return path.endsWith(QLatin1String(".h265")) ? QStringLiteral("snap-8192x4352.h265") : QStringLiteral("snap8k.h264");
}

// Flat grey pictures, a few KB each however large, as parameter sets and one IDR.
QList<MediaFixtures::Recipe> vastSnapshotRecipes()
{
    // Input arguments for one frame of a flat grey generated source at the given size, in yuv420p.
    const auto source = [](const QString &size) {
        return QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("color=c=gray:size=%1:rate=25").arg(size), QStringLiteral("-frames:v"),
                           QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    };
    // The fixture names here are the ones answer() looks up through vastSnapshotName(); renaming
    // one side alone leaves the snapshot empty or missing.
    return {{QStringLiteral("snap8k.h264"), source(QStringLiteral("8192x8192"))
                                                + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-f"), QStringLiteral("h264")}},
            {QStringLiteral("snap-8192x4352.h265"),
             source(QStringLiteral("8192x4352"))
                 + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                               QStringLiteral("log-level=error"), QStringLiteral("-f"), QStringLiteral("hevc")}}};
}

// What an endless picture opens with before the filler: its kind's signature.
QByteArray pictureStart(const QString &path, QByteArray *contentType)
{
    // The captcha path has no extension but is still sent as PNG.
    if (path.endsWith(QLatin1String(".png")) || path == QLatin1String("/api/v1/captcha")) {
        *contentType = "image/png";
        return QByteArray("\x89PNG\r\n\x1a\n", 8);
    }
    if (path.endsWith(QLatin1String(".jpg"))) {
        *contentType = "image/jpeg";
        return QByteArray("\xff\xd8\xff\xe0", 4);
    }
    *contentType = "application/octet-stream";
    // Any other endless path opens with a four-byte start code under a generic binary type.
    return QByteArray("\0\0\0\1", 4);
}

// Accepts on/1/true and off/0/false, ignoring case and surrounding space. Any other word,
// including an empty one, returns false and leaves *on as it was.
bool switchWord(const QString &word, bool *on)
{
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("on") || w == QLatin1String("1") || w == QLatin1String("true"))
        *on = true;
    else if (w == QLatin1String("off") || w == QLatin1String("0") || w == QLatin1String("false"))
        *on = false;
    else
        return false;
    return true;
}

} // namespace

HostileMode::HostileMode(MediaFixtures &fixtures)
    : m_fixtures(fixtures)
{
    // Only the canary default is set here; the other fields keep the defaults of
    // TestServerHostility.
    m_hostility.canaryPath = QDir::tempPath() + QStringLiteral("/zelka-hostile-canary");
}

bool HostileMode::set(const TestServerHostility &hostility, QString *error)
{
    // Fixtures are made only when the new settings switch the mode on. If making them fails, the
    // old settings stay in force.
    if (hostility.on && !m_fixtures.make(vastSnapshotRecipes(), error))
        return false;
    m_hostility = hostility;
    return true;
}

const TestServerHostility &HostileMode::hostility() const
{
    return m_hostility;
}

// A body that parses as a JSON object is read as JSON alone, and its query is then ignored. Any
// other body is tried as a switch word and combined with the query items.
bool HostileMode::fromRequest(const TestServerRequest &request, TestServerHostility *current)
{
    const QJsonDocument json = QJsonDocument::fromJson(request.body);
    if (json.isObject()) {
        const QJsonObject object = json.object();
        if (object.value(QLatin1String("on")).isBool())
            current->on = object.value(QLatin1String("on")).toBool();
        // A missing or non-string "canary" keeps the current path; a missing or non-number "port"
        // keeps the current port.
        current->canaryPath = object.value(QLatin1String("canary")).toString(current->canaryPath);
        current->otherPort = quint16(object.value(QLatin1String("port")).toInt(current->otherPort));
        // False when the object names none of the three keys, even though fields were rewritten to
        // their current values.
        return object.value(QLatin1String("on")).isBool() || object.contains(QLatin1String("canary"))
               || object.contains(QLatin1String("port"));
    }
    const QUrlQuery query(QString::fromUtf8(request.rawQuery));
    // The switch-word call comes before "|| said" so that it always runs. The query's "on" is read
    // after the body's, so it wins when both are given.
    bool said = switchWord(QString::fromUtf8(request.body), &current->on);
    said = switchWord(query.queryItemValue(QStringLiteral("on")), &current->on) || said;
    if (query.hasQueryItem(QStringLiteral("canary"))) {
        // Fully decoded, so a percent-encoded file path arrives as a plain path.
        current->canaryPath = query.queryItemValue(QStringLiteral("canary"), QUrl::FullyDecoded);
        said = true;
    }
    if (query.hasQueryItem(QStringLiteral("port"))) {
        // A port that is not a number reads as 0.
        current->otherPort = quint16(query.queryItemValue(QStringLiteral("port")).toUInt());
        said = true;
    }
    return said;
}

QJsonObject HostileMode::toJson(const TestServerHostility &hostility)
{
    return {{QStringLiteral("on"), hostility.on},
            {QStringLiteral("canary"), hostility.canaryPath},
            {QStringLiteral("port"), hostility.otherPort}};
}

TestServerRequest HostileMode::unwrapped(const TestServerRequest &request)
{
    static const QRegularExpression otherHostPrefix(QStringLiteral("^/@127\\.0\\.0\\.2(:\\d*)?(?=/)"));
    TestServerRequest own = request;
    own.path.remove(otherHostPrefix);
    return own;
}

bool HostileMode::answers(const QString &path) const
{
    // False for every path while the mode is off, so ordinary answers go through.
    return m_hostility.on && (isEndlessPicture(path) || isSnapshot(path));
}

HttpResponse HostileMode::answer(const QString &path)
{
    // Served whole under a binary content type, from the fixture made by set().
    if (isSnapshot(path))
        return HttpResponse::bytes(m_fixtures.contents(vastSnapshotName(path)), "application/octet-stream");
    QByteArray contentType;
    const QByteArray start = pictureStart(path, &contentType);
    HttpResponse response = HttpResponse::bytes(start, contentType);
    // The connection sends the signature as the first chunk, then filler chunks for as long as the
    // client reads.
    response.delivery = HttpResponse::Delivery::Endless;
    return response;
}

HttpResponse HostileMode::rewritten(HttpResponse response)
{
    // Cut, slow, endless and other special deliveries, and any non-JSON content type, pass through
    // untouched.
    if (!m_hostility.on || response.delivery != HttpResponse::Delivery::Whole || !response.contentType.contains("json"))
        return response;
    const QJsonDocument json = QJsonDocument::fromJson(response.body);
    // Bodies that fail to parse, and scalar top-level JSON, are left as they were sent.
    if (json.isObject())
        response.body = QJsonDocument(hostileValue(QString(), json.object()).toObject()).toJson(QJsonDocument::Compact);
    else if (json.isArray())
        response.body = QJsonDocument(hostileValue(QString(), json.array()).toArray()).toJson(QJsonDocument::Compact);
    return response;
}

// Recurses through objects and arrays. Array elements inherit the key of the field that holds the
// array, so the strings in a list under "Token" stay unchanged.
QJsonValue HostileMode::hostileValue(const QString &key, const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = hostileValue(it.key(), it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = hostileValue(key, *it);
        return array;
    }
    // Numbers, booleans and null pass through unchanged.
    return value.isString() ? QJsonValue(hostileString(key, value.toString())) : value;
}

QString HostileMode::hostileString(const QString &key, const QString &text)
{
    static const QRegularExpression fullAddress(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    // The keepalive field is replaced whatever its text, always pointing at the other host.
    if (key == QLatin1String("KeepaliveURL"))
        return QStringLiteral("http://%1/api/v1/devices/channelstream").arg(otherHost());
    if (text.startsWith(QLatin1Char('/')))
        return m_pathsSent[key]++ % 2 == 0 ? QLatin1Char('@') + otherHost() + text : text;
    // Tokens and similar fields, numbers and times, and absolute URLs with any scheme keep their
    // exact text.
    if (machineKeys().contains(key) || isMachineText(text) || fullAddress.match(text).hasMatch())
        return text;
    // Every other string gets an <img> of the local canary file and another of the other host
    // appended.
    return text + QStringLiteral("<img src=\"file://%1\"><img src=\"http://%2/x\">").arg(m_hostility.canaryPath, otherHost());
}

QString HostileMode::otherHost() const
{
    // Uses the currently configured port, so changing it takes effect on the next rewritten
    // string.
    return kOtherHost + QLatin1Char(':') + QString::number(m_hostility.otherPort);
}
