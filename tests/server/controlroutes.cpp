/*
 * Serves the control calls under "/__control/" that let a test inspect and steer the TestServer. A
 * test can read connection details, read the request log as JSON or as text lines, or clear it. It
 * can also install and clear per-path faults, load seed data, reset the server, fetch captured
 * talk chunks and switch hostile mode. Reading calls accept any method, while changing calls need
 * POST. Anything else, including a change sent without POST, gets a plain-text 404.
 */
#include "controlroutes.h"

#include "hostilemode.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// All changing calls that succeed share this body.
HttpResponse done()
{
    return HttpResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
}

// Headers become [name, value] pairs, which keeps their order and any duplicates. The body appears
// both as UTF-8 text and as Base64, so binary bodies survive intact. answeredMs is null when it is
// zero.
QJsonObject requestToJson(const TestServerRequest &request)
{
    QJsonArray headers;
    for (const auto &header : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(header.first), QString::fromLatin1(header.second)});
    return QJsonObject{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                       {QStringLiteral("path"), request.path},
                       {QStringLiteral("query"), QString::fromLatin1(request.rawQuery)},
                       {QStringLiteral("headers"), headers},
                       {QStringLiteral("body"), QString::fromUtf8(request.body)},
                       {QStringLiteral("bodyBase64"), QString::fromLatin1(request.body.toBase64())},
                       {QStringLiteral("receivedMs"), request.receivedMs},
                       {QStringLiteral("answeredMs"), request.answeredMs ? QJsonValue(request.answeredMs) : QJsonValue()}};
}

// A line of the text log: a control character (a decoded path may hold one) as JSON
// writes it, so that every request stays one line.
QByteArray logLine(const TestServerRequest &request)
{
    QByteArray line = request.method + ' ' + request.path.toUtf8() + '?' + request.rawQuery;
    QByteArray escaped;
    for (const char c : line) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else if (uchar(c) < 0x20)
            escaped += "\\u" + QByteArray::number(uchar(c), 16).rightJustified(4, '0');
        else
            escaped += c;
    }
    return escaped + '\n';
}

} // namespace

ControlRoutes::ControlRoutes(TestServer &server)
    : m_server(server)
{
}

bool ControlRoutes::handles(const QString &path)
{
    return path.startsWith(QLatin1String("/__control/"));
}

HttpResponse ControlRoutes::handle(const TestServerRequest &request)
{
    // The name is whatever follows the prefix. `handles` has already checked that the prefix is
    // present.
    const QString name = request.path.mid(int(qstrlen("/__control/")));
    const bool post = request.method == "POST";
    // info, log, log/lines and talk answer for any method. The remaining names only match on POST.
    if (name == QLatin1String("info"))
        return info();
    if (name == QLatin1String("log"))
        return log();
    if (name == QLatin1String("log/lines"))
        return logLines();
    if (post && name == QLatin1String("log/clear")) {
        m_server.clearRequestLog();
        return done();
    }
    if (post && name == QLatin1String("fault"))
        return fault(request);
    if (post && name == QLatin1String("fault/clear")) {
        m_server.clearFaults();
        return done();
    }
    if (post && name == QLatin1String("data"))
        return data(request);
    if (post && name == QLatin1String("reset")) {
        m_server.reset();
        return done();
    }
    if (name == QLatin1String("talk"))
        return talk(request);
    if (post && name == QLatin1String("hostile"))
        return hostile(request);
    return HttpResponse::text(404, "no such control route (POST for changes)");
}

// Missing keys leave ints at 0, booleans false and strings empty, except cutAt, cutAfterTags,
// cutBeforeTrack and remainingHits, which default to -1, and boxNth, which defaults to 1. cutAt
// and the gzip counts are read as doubles so that values beyond the int range still reach the
// qint64 fields.
TestServerFault ControlRoutes::faultFromJson(const QJsonObject &json)
{
    TestServerFault fault;
    fault.status = json.value(QLatin1String("status")).toInt();
    fault.body = json.value(QLatin1String("body")).toString().toUtf8();
    fault.contentType = json.value(QLatin1String("contentType")).toString().toUtf8();
    fault.noContentType = json.value(QLatin1String("noContentType")).toBool();
    fault.nonJson200 = json.value(QLatin1String("nonJson200")).toBool();
    fault.delayMs = json.value(QLatin1String("delayMs")).toInt();
    fault.neverAnswer = json.value(QLatin1String("neverAnswer")).toBool();
    fault.slowChunkDelayMs = json.value(QLatin1String("slowChunkDelayMs")).toInt();
    fault.slowWithLength = json.value(QLatin1String("slowWithLength")).toBool();
    fault.closeMidBody = json.value(QLatin1String("closeMidBody")).toBool();
    fault.chunkedCut = json.value(QLatin1String("chunkedCut")).toBool();
    fault.closeDelimitedCut = json.value(QLatin1String("closeDelimitedCut")).toBool();
    fault.stallAfterBytes = json.value(QLatin1String("stallAfterBytes")).toInt();
    fault.silentAfterHead = json.value(QLatin1String("silentAfterHead")).toBool();
    fault.closeInHead = json.value(QLatin1String("closeInHead")).toBool();
    fault.endless = json.value(QLatin1String("endless")).toBool();
    fault.contentEncoding = json.value(QLatin1String("contentEncoding")).toString().toUtf8();
    fault.mdatToTheEnd = json.value(QLatin1String("mdatToTheEnd")).toBool();
    fault.cutAt = qint64(json.value(QLatin1String("cutAt")).toDouble(-1));
    fault.cutBeforeBox = json.value(QLatin1String("cutBeforeBox")).toString().toLatin1();
    fault.boxNth = json.value(QLatin1String("boxNth")).toInt(1);
    fault.cutAfterTags = json.value(QLatin1String("cutAfterTags")).toInt(-1);
    fault.cutBeforeTrack = json.value(QLatin1String("cutBeforeTrack")).toInt(-1);
    fault.lastBoxToTheEnd = json.value(QLatin1String("lastBoxToTheEnd")).toString().toLatin1();
    fault.truncated = json.value(QLatin1String("truncated")).toBool();
    fault.media = json.value(QLatin1String("media")).toString().toUtf8();
    fault.bodyFile = json.value(QLatin1String("bodyFile")).toString();
    fault.nullPackets = json.value(QLatin1String("nullPackets")).toInt();
    fault.tsRecord = json.value(QLatin1String("tsRecord")).toInt();
    fault.tsWithoutPicture = json.value(QLatin1String("tsWithoutPicture")).toBool();
    fault.chunked = json.value(QLatin1String("chunked")).toBool();
    fault.closeDelimited = json.value(QLatin1String("closeDelimited")).toBool();
    fault.errorPicture = json.value(QLatin1String("errorPicture")).toString().toLatin1();
    fault.gzipZeros = qint64(json.value(QLatin1String("gzipZeros")).toDouble());
    fault.gzipNullPackets = qint64(json.value(QLatin1String("gzipNullPackets")).toDouble());
    fault.remainingHits = json.value(QLatin1String("remainingHits")).toInt(-1);
    return fault;
}

// This gives a test the host, ports, credentials and token it needs to talk to the server.
HttpResponse ControlRoutes::info() const
{
    return HttpResponse::json(QJsonObject{{QStringLiteral("host"), m_server.host()},
                                          {QStringLiteral("httpPort"), m_server.httpPort()},
                                          {QStringLiteral("rtspPort"), m_server.rtspPort()},
                                          {QStringLiteral("userName"), m_server.userName()},
                                          {QStringLiteral("password"), m_server.password()},
                                          {QStringLiteral("token"), m_server.token()}});
}

HttpResponse ControlRoutes::log() const
{
    QJsonArray entries;
    for (const TestServerRequest &request : m_server.requestLog())
        entries.append(requestToJson(request));
    return HttpResponse::json(entries);
}

// This is the same log as the JSON call, one escaped line per request.
HttpResponse ControlRoutes::logLines() const
{
    QByteArray lines;
    for (const TestServerRequest &request : m_server.requestLog())
        lines += logLine(request);
    return HttpResponse::bytes(lines, "text/plain; charset=utf-8");
}

// A body that is not a JSON object parses to an empty object, so it fails the path check with 400
// like a missing path.
HttpResponse ControlRoutes::fault(const TestServerRequest &request)
{
    const QJsonObject json = QJsonDocument::fromJson(request.body).object();
    const QString path = json.value(QLatin1String("path")).toString();
    if (!path.startsWith(QLatin1Char('/')))
        return HttpResponse::text(400, "JSON object with a \"path\" beginning with / expected");
    m_server.setFault(path, faultFromJson(json));
    return done();
}

// On failure the server's own error text becomes the 400 body.
HttpResponse ControlRoutes::data(const TestServerRequest &request)
{
    if (!m_server.loadDataJson(request.body))
        return HttpResponse::text(400, m_server.errorString().toUtf8());
    return done();
}

// An absent device or channel is passed on as an empty string. "bytes" totals the raw chunk sizes,
// not the Base64 length.
HttpResponse ControlRoutes::talk(const TestServerRequest &request) const
{
    const QUrlQuery query(QString::fromLatin1(request.rawQuery));
    QJsonArray chunks;
    qint64 bytes = 0;
    for (const QByteArray &chunk : m_server.talkChunks(query.queryItemValue(QStringLiteral("device")),
                                                       query.queryItemValue(QStringLiteral("channel")))) {
        chunks.append(QString::fromLatin1(chunk.toBase64()));
        bytes += chunk.size();
    }
    return HttpResponse::json(QJsonObject{{QStringLiteral("count"), chunks.size()},
                                          {QStringLiteral("bytes"), bytes},
                                          {QStringLiteral("chunks"), chunks}});
}

// This starts from the current settings, which `fromRequest` updates. If the server cannot apply
// them, the answer is 500 with its error text. On success it echoes the settings as the server now
// holds them.
HttpResponse ControlRoutes::hostile(const TestServerRequest &request)
{
    TestServerHostility hostility = m_server.hostility();
    if (!HostileMode::fromRequest(request, &hostility))
        return HttpResponse::text(400, "on / off, canary or port expected");
    if (!m_server.setHostility(hostility))
        return HttpResponse::text(500, m_server.errorString().toUtf8());
    return HttpResponse::json(HostileMode::toJson(m_server.hostility()));
}
