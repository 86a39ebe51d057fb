/*
 * Runs an HTTP test server on 127.0.0.1. Each accepted socket is wrapped in an HttpConnection, and
 * each request passes through control calls, then the request log, then any per-path fault, then
 * hostile mode and the ordinary route chain. WebSocket upgrades go to the talk recorder, or to a
 * flood when hostile mode is on, and live-stream requests get a LiveFlvStream. Seed data is loaded
 * into a fresh SeedData and adopted only when loading, the user lookup and record media
 * preparation all succeed. start() loads data and fixtures, listens for HTTP and then starts RTSP;
 * stop() closes the listener, then deletes streams and connections, closes talk sockets and stops
 * RTSP.
 */
#include "testserver.h"

#include "apiroutes.h"
#include "authroutes.h"
#include "controlroutes.h"
#include "faultbody.h"
#include "hostilemode.h"
#include "hostiletalk.h"
#include "httpconnection.h"
#include "liveflvstream.h"
#include "mediafixtures.h"
#include "mediaroutes.h"
#include "recordmedia.h"
#include "recordroutes.h"
#include "rtspserver.h"
#include "seeddata.h"
#include "talkrecorder.h"
#include "tileroutes.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Both the HTTP listener and the RTSP server use localhost; host() and url() report this string.
const QString kHost = QStringLiteral("127.0.0.1");
// The Qt resource read when start() gets no file name, and by reset() when no start file was
// recorded.
const QString kBuiltInData = QStringLiteral(":/zelka/testserver/seed.json");

// On failure, error receives the file name and the reason, and contents is left untouched.
bool readFile(const QString &fileName, QByteArray *contents, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    *contents = file.readAll();
    return true;
}

// Faults are keyed with a leading slash, so "api/x" and "/api/x" name the same fault, matching the
// collapsed request path.
QString normalisedPath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// The client joins "http://host:port/" and server paths that begin with "/", so a path can
// arrive as "//download/..."; routes and faults see it with single slashes.
QString collapsedSlashes(const QString &path)
{
    // For example, "//download//a" becomes "/download/a".
    static const QRegularExpression repeated(QStringLiteral("/{2,}"));
    return QString(path).replace(repeated, QStringLiteral("/"));
}

} // namespace

// Header names are compared case-insensitively and the first match wins. A missing header returns
// an empty QByteArray, which cannot be told apart from an empty value.
QByteArray TestServerRequest::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

class TestServerPrivate
{
public:
    explicit TestServerPrivate(TestServer *owner);

    void acceptConnections();
    void onRequest(HttpConnection *connection, const TestServerRequest &request);
    void onLiveStream(HttpConnection *connection);
    HttpResponse route(const TestServerRequest &request);
    HttpResponse ordinaryRoute(const TestServerRequest &request);
    bool takeFault(const QString &path, TestServerFault *fault);
    HttpResponse faultResponse(const TestServerFault &fault, HttpResponse normal);
    static void bomb(const TestServerFault &fault, HttpResponse &response);
    bool adoptData(const QByteArray &json);

    TestServer *q;
    QTcpServer tcp;
    SeedData data;
    MediaFixtures fixtures;
    // Members are constructed in declaration order, so data and fixtures above already exist when
    // these routes take references to them.
    ApiRoutes api{data};
    MediaRoutes media{fixtures};
    RecordMedia recordMedia{fixtures};
    RecordRoutes records{data, fixtures, recordMedia};
    AuthRoutes auth;
    ControlRoutes control;
    TalkRecorder talk;
    HostileMode hostile{fixtures};
    HostileTalk hostileTalk;
    RtspServer rtsp;

    // The data file given to start(), reused by reset().
    QString startData;
    // A random hex value made in the constructor and handed to the API routes.
    QString token;
    QString userName;
    QString password;
    QString error;
    // 0 means any free port.
    quint16 fixedHttpPort = 0;
    quint16 fixedRtspPort = 0;
    bool rtspEnabled = true;
    // Grows with every non-control request until clearRequestLog(); control calls are never
    // logged.
    QList<TestServerRequest> log;
    // Indexes into log, so it is cleared whenever log is; otherwise a stale index would point past
    // a shrunken log.
    QHash<HttpConnection *, qsizetype> unanswered; // the log entry each connection answers next
    QHash<QString, TestServerFault> faults;
    QList<HttpConnection *> connections;
    QList<LiveFlvStream *> streams;
};

// The control routes get the owning TestServer so that control calls can drive it.
TestServerPrivate::TestServerPrivate(TestServer *owner)
    : q(owner)
    , control(*owner)
{
    QObject::connect(&tcp, &QTcpServer::newConnection, q, [this] { acceptConnections(); });
}

void TestServerPrivate::acceptConnections()
{
    // Drains every pending socket, since one newConnection signal can stand for several
    // connections.
    while (QTcpSocket *socket = tcp.nextPendingConnection()) {
        // Parented to q. It is removed and deleted later on close, or deleted directly by stop().
        auto *connection = new HttpConnection(socket, q);
        connections.append(connection);
        QObject::connect(connection, &HttpConnection::requestReceived, q,
                         [this](HttpConnection *c, const TestServerRequest &request) { onRequest(c, request); });
        QObject::connect(connection, &HttpConnection::webSocketRequested, q,
                         [this](QTcpSocket *s, const TestServerRequest &request) {
                             // WebSocket requests are logged but not added to unanswered, so their
                             // entries get no answer time.
                             log.append(request);
                             if (hostile.hostility().on)
                                 hostileTalk.flood(s);
                             else
                                 talk.takeOver(s);
                         });
        QObject::connect(connection, &HttpConnection::liveStreamRequested, q,
                         [this](HttpConnection *c, const QByteArray &) { onLiveStream(c); });
        QObject::connect(connection, &HttpConnection::answered, q, [this](HttpConnection *c, qint64 at) {
            // An answer for a connection with no pending entry is ignored; this covers control
            // calls and cleared logs.
            const auto entry = unanswered.find(c);
            if (entry == unanswered.end())
                return;
            log[entry.value()].answeredMs = at;
            unanswered.erase(entry);
        });
        QObject::connect(connection, &HttpConnection::closed, q, [this](HttpConnection *c) {
            unanswered.remove(c);
            connections.removeAll(c);
            // deleteLater is used because closed is emitted by the connection itself.
            c->deleteLater();
        });
    }
}

void TestServerPrivate::onRequest(HttpConnection *connection, const TestServerRequest &request)
{
    // Control calls bypass the log, faults and hostile mode.
    if (ControlRoutes::handles(request.path)) {
        connection->respond(control.handle(request));
        return;
    }
    log.append(request);
    // One pending entry per connection: a second request before an answer overwrites the index,
    // because QHash insert replaces.
    unanswered.insert(connection, log.size() - 1);
    TestServerRequest routed = request;
    routed.path = collapsedSlashes(request.path);
    TestServerFault fault;
    if (takeFault(routed.path, &fault)) {
        // The normal route runs only when the fault keeps the normal response, meaning no status,
        // no non-JSON 200 and not endless. Otherwise the body is replaced anyway, and handlers
        // with side effects, such as record removal, do not run.
        connection->respond(faultResponse(fault, fault.status == 0 && !fault.nonJson200 && !fault.endless ? route(routed) : HttpResponse()));
        return;
    }
    connection->respond(route(routed));
}

void TestServerPrivate::onLiveStream(HttpConnection *connection)
{
    // Parented to q; deleted after finished, or by stop().
    auto *stream = new LiveFlvStream(connection, q);
    streams.append(stream);
    QObject::connect(stream, &LiveFlvStream::finished, q, [this](LiveFlvStream *s) {
        streams.removeAll(s);
        s->deleteLater();
    });
    stream->start();
}

HttpResponse TestServerPrivate::route(const TestServerRequest &request)
{
    // HostileMode decides on the unwrapped request whether to answer outright; otherwise the
    // ordinary answer passes through hostile.rewritten.
    const TestServerRequest own = HostileMode::unwrapped(request);
    if (hostile.answers(own.path))
        return hostile.answer(own.path);
    return hostile.rewritten(ordinaryRoute(own));
}

// The first route that claims the path wins, in the order auth, media, records, tiles, API;
// anything else gets a plain 404.
HttpResponse TestServerPrivate::ordinaryRoute(const TestServerRequest &request)
{
    if (auth.handles(request.path))
        return auth.handle(request);
    if (media.handles(request.path))
        return media.handle(request);
    if (records.handles(request.path))
        return records.handle(request);
    if (TileRoutes::handles(request.path))
        return TileRoutes::handle(request);
    if (!api.handles(request.path))
        return HttpResponse::text(404, "not found");
    // The API sees the token, the actual HTTP port and rtsp.port(), which is 0 when RTSP is
    // stopped or was never started.
    return api.handle(request, {token, quint16(tcp.serverPort()), rtsp.port()});
}

bool TestServerPrivate::takeFault(const QString &path, TestServerFault *fault)
{
    auto it = faults.find(path);
    if (it == faults.end())
        return false;
    // remainingHits below 0 means unlimited, above 0 counts down, and 0 means used up. With 2, the
    // first two matching requests get the fault, the entry is erased on the second, and the third
    // routes normally.
    if (it->remainingHits == 0) { // used up
        faults.erase(it);
        return false;
    }
    *fault = it.value();
    if (it->remainingHits > 0 && --it->remainingHits == 0)
        faults.erase(it);
    return true;
}

HttpResponse TestServerPrivate::faultResponse(const TestServerFault &fault, HttpResponse normal)
{
    // Overrides apply in order and later ones win. A status or non-JSON 200 sets the base, endless
    // replaces it, then errorPicture, media, bodyFile, nullPackets and tsRecord each replace the
    // body, and the mdat and last-box wrappers act on whatever body is left.
    HttpResponse response = normal;
    if (fault.status != 0) {
        response = HttpResponse::text(fault.status, fault.body);
        if (!fault.contentType.isEmpty())
            response.contentType = fault.contentType;
    } else if (fault.nonJson200) {
        response = HttpResponse::bytes(fault.body.isEmpty() ? QByteArray("<html><body>not json</body></html>") : fault.body,
                                       fault.contentType.isEmpty() ? QByteArray("text/html") : fault.contentType);
    }
    if (fault.endless)
        response = HttpResponse::bytes("{\"data\":[", "application/json; charset=utf-8");
    if (fault.noContentType)
        response.contentType.clear();
    if (!fault.errorPicture.isEmpty())
        response.body = FaultBody::errorPicture(fault.errorPicture);
    if (!fault.media.isEmpty())
        response.body = fixtures.contents(QString::fromUtf8(fault.media));
    if (!fault.bodyFile.isEmpty()) {
        QFile file(fault.bodyFile);
        response.body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (fault.nullPackets > 0)
        response.body = FaultBody::nullPackets(fault.nullPackets);
    if (fault.tsRecord > 0)
        response.body = FaultBody::tsRecord(fault.tsRecord, fault.tsWithoutPicture ? FaultBody::TsVideo::Stuffing : FaultBody::TsVideo::Picture);
    if (fault.mdatToTheEnd)
        response.body = FaultBody::withMediaToTheEnd(response.body);
    if (!fault.lastBoxToTheEnd.isEmpty())
        response.body = FaultBody::withLastBoxToTheEnd(response.body, fault.lastBoxToTheEnd);
    // Cut point priority is: box name, then FLV tag count (0 counts), then track number above 0,
    // else the fixed cutAt.
    response.cutAt = !fault.cutBeforeBox.isEmpty() ? FaultBody::boxStart(response.body, fault.cutBeforeBox, fault.boxNth)
        : fault.cutAfterTags >= 0                  ? FaultBody::flvTagEnd(response.body, fault.cutAfterTags)
        : fault.cutBeforeTrack > 0                 ? FaultBody::trackStart(response.body, fault.cutBeforeTrack)
                                                   : fault.cutAt;
    // Without a cut point (cutAt negative) the body is halved; for example, 1000 bytes become 500.
    if (fault.truncated)
        response.body.truncate(response.cutAt >= 0 ? response.cutAt : response.body.size() / 2);
    // A gzip bomb takes precedence over contentEncoding, which is then ignored.
    if (fault.gzipZeros > 0 || fault.gzipNullPackets > 0) {
        bomb(fault, response);
    } else if (!fault.contentEncoding.isEmpty()) {
        response.body = FaultBody::encoded(response.body, fault.contentEncoding);
        response.addHeader("Content-Encoding", fault.contentEncoding);
    }
    response.delayMs = fault.delayMs;
    // Delivery flags are tested in order and the first set one wins; for example, neverAnswer
    // together with chunked never answers.
    if (fault.neverAnswer)
        response.delivery = HttpResponse::Delivery::Never;
    else if (fault.endless)
        response.delivery = HttpResponse::Delivery::Endless;
    else if (fault.closeMidBody)
        response.delivery = HttpResponse::Delivery::CloseMidBody;
    else if (fault.chunkedCut)
        response.delivery = HttpResponse::Delivery::ChunkedCut;
    else if (fault.closeDelimitedCut)
        response.delivery = HttpResponse::Delivery::CloseDelimitedCut;
    else if (fault.chunked)
        response.delivery = HttpResponse::Delivery::Chunked;
    else if (fault.closeDelimited)
        response.delivery = HttpResponse::Delivery::CloseDelimited;
    else if (fault.closeInHead)
        response.delivery = HttpResponse::Delivery::CloseInHead;
    else if (fault.stallAfterBytes > 0 || fault.silentAfterHead) {
        // silentAfterHead with stallAfterBytes 0 stalls straight after the head.
        response.delivery = HttpResponse::Delivery::Stall;
        response.stallAfterBytes = fault.stallAfterBytes;
    }
    else if (fault.slowChunkDelayMs > 0) {
        response.delivery = HttpResponse::Delivery::SlowChunks;
        response.chunkDelayMs = fault.slowChunkDelayMs;
        response.slowWithLength = fault.slowWithLength;
    }
    return response;
}

// A body that inflates far beyond what is sent: gzip members of zeros, or the body itself
// followed by members of null packets, each written again and again as the client reads.
void TestServerPrivate::bomb(const TestServerFault &fault, HttpResponse &response)
{
    // gzipZeros takes precedence over gzipNullPackets when both are set.
    const bool zeros = fault.gzipZeros > 0;
    const QByteArray member = zeros ? QByteArray(FaultBody::kZeroMemberBytes, '\0')
                                    : FaultBody::nullPackets(FaultBody::kNullMemberPackets);
    // For zeros, only the repeated members are sent. Otherwise the current body is gzipped first,
    // and the members follow it.
    response.body = zeros ? QByteArray() : FaultBody::encoded(response.body, "gzip");
    response.repeatedPiece = FaultBody::encoded(member, "gzip");
    // The requested inflated size divided by the uncompressed member size, with integer division,
    // so a request smaller than one member gives 0 repeats.
    response.repeats = (zeros ? fault.gzipZeros : fault.gzipNullPackets) / member.size();
    response.addHeader("Content-Encoding", "gzip");
    response.delivery = HttpResponse::Delivery::Repeated;
}

bool TestServerPrivate::adoptData(const QByteArray &json)
{
    // Loaded into a separate object so that a failed load leaves the current data, user and
    // captcha in place; error carries the reason.
    SeedData fresh;
    if (!fresh.load(json, &error))
        return false;
    const QString name = fresh.firstUserName();
    if (name.isEmpty()) {
        error = QStringLiteral("seed data has no user");
        return false;
    }
    if (!recordMedia.prepare(fresh.recordDurations(), &error))
        return false;
    // Credentials come from the first user of the new data and are pushed to auth; the captcha
    // text goes to media.
    data = fresh;
    userName = name;
    password = data.user(name).value(QLatin1String("Password")).toString();
    auth.setCredentials(userName, password);
    media.setCaptchaText(data.captcha());
    return true;
}

TestServer::TestServer(QObject *parent)
    : QObject(parent)
    , d(new TestServerPrivate(this))
{
    // A new random 64-bit token in hex for each TestServer.
    d->token = QString::number(QRandomGenerator::global()->generate64(), 16);
}

TestServer::~TestServer()
{
    stop();
}

void TestServer::setFixedPorts(quint16 httpPort, quint16 rtspPort)
{
    d->fixedHttpPort = httpPort;
    d->fixedRtspPort = rtspPort;
}

void TestServer::setRtspEnabled(bool enabled)
{
    d->rtspEnabled = enabled;
}

void TestServer::setLiveFrameRate(int framesPerSecond)
{
    d->rtsp.setLiveFrameRate(framesPerSecond);
}

void TestServer::setStillLoad(bool still)
{
    d->api.setStillLoad(still);
}

bool TestServer::start(const QString &dataFile)
{
    // Calling start() again while listening only returns true; it neither reloads data nor
    // restarts RTSP.
    if (d->tcp.isListening())
        return true;
    d->startData = dataFile.isEmpty() ? kBuiltInData : dataFile;
    if (!loadData(d->startData) || !d->fixtures.ensure(&d->error))
        return false;
    if (!d->tcp.listen(QHostAddress::LocalHost, d->fixedHttpPort)) {
        d->error = QStringLiteral("HTTP cannot listen on %1:%2: %3").arg(kHost).arg(d->fixedHttpPort).arg(d->tcp.errorString());
        return false;
    }
    // A failing RTSP start closes the HTTP listener again, so start() either fully succeeds or
    // leaves HTTP not listening.
    if (d->rtspEnabled && !d->rtsp.start(d->fixedRtspPort, &d->error)) {
        d->tcp.close();
        return false;
    }
    return true;
}

void TestServer::stop()
{
    // The listener is closed first so no new connections arrive during teardown.
    d->tcp.close();
    // The lists are copied and cleared before deleting, so handlers that remove entries do not
    // change a list being iterated.
    const QList<LiveFlvStream *> streams = d->streams;
    d->streams.clear();
    qDeleteAll(streams);
    const QList<HttpConnection *> connections = d->connections;
    d->connections.clear();
    for (HttpConnection *connection : connections) {
        // Drops the signal connections to q so that closed cannot queue deleteLater for an object
        // deleted here.
        connection->disconnect(this);
        delete connection;
    }
    d->talk.closeAll();
    d->hostileTalk.closeAll();
    d->rtsp.stop();
}

QString TestServer::host() const
{
    return kHost;
}

quint16 TestServer::httpPort() const
{
    // QTcpServer reports 0 when not listening.
    return d->tcp.serverPort();
}

quint16 TestServer::rtspPort() const
{
    return d->rtsp.port();
}

QUrl TestServer::url(const QString &pathAndQuery) const
{
    // Strips one leading slash so the joined URL has a single slash after the port.
    const QString path = pathAndQuery.startsWith(QLatin1Char('/')) ? pathAndQuery.mid(1) : pathAndQuery;
    return QUrl(QStringLiteral("http://%1:%2/%3").arg(kHost).arg(httpPort()).arg(path), QUrl::TolerantMode);
}

QString TestServer::userName() const
{
    return d->userName;
}

QString TestServer::password() const
{
    return d->password;
}

QString TestServer::token() const
{
    return d->token;
}

QString TestServer::errorString() const
{
    return d->error;
}

QList<TestServerRequest> TestServer::requestLog() const
{
    return d->log;
}

void TestServer::clearRequestLog()
{
    d->log.clear();
    // Cleared together with log because its values are indexes into log.
    d->unanswered.clear();
}

void TestServer::setFault(const QString &path, const TestServerFault &fault)
{
    // Replaces any fault already set for the same normalised path.
    d->faults.insert(normalisedPath(path), fault);
}

void TestServer::clearFaults()
{
    d->faults.clear();
}

bool TestServer::loadData(const QString &jsonFile)
{
    QByteArray json;
    // error is set by whichever step fails: reading the file or adopting the data.
    return readFile(jsonFile, &json, &d->error) && d->adoptData(json);
}

bool TestServer::loadDataJson(const QByteArray &json)
{
    return d->adoptData(json);
}

void TestServer::reset()
{
    clearRequestLog();
    clearFaults();
    d->talk.clear();
    // The load result is not returned; a failure shows only in errorString(), and the previous
    // data stays.
    loadData(d->startData.isEmpty() ? kBuiltInData : d->startData);
}

bool TestServer::setHostility(const TestServerHostility &hostility)
{
    // A rejected hostility returns false and leaves its reason in errorString().
    return d->hostile.set(hostility, &d->error);
}

TestServerHostility TestServer::hostility() const
{
    return d->hostile.hostility();
}

QList<QByteArray> TestServer::talkChunks(const QString &deviceId, const QString &channelId) const
{
    return d->talk.chunks(deviceId, channelId);
}

int TestServer::openTalkSockets() const
{
    return d->talk.openSockets();
}
