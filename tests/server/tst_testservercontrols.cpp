// Self-check of the local test server's side of a test: the controls a test has over it
// (faults, the request log, the data, the executable's control routes) and its HTTP
// handling (keep-alive, chunked bodies, Digest and Basic). Its calls and media: tst_testserver.
#include "eventwait.h"
#include "testserver.h"
#include "testserverhttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// Uses m_server, m_network, get, send and finish from TestServerClient, so every test talks to the
// one in-process server started in initTestCase. QtTest runs the slots in their declared order and
// calls cleanup after each.
class TestServerControls : public QObject, protected TestServerClient
{
    Q_OBJECT

    struct RawAnswer
    {
        // Held by pointer because a QTcpSocket, as a QObject, can be neither copied nor moved. The
        // stall and endless checks still use the open socket after rawAnswer returns.
        std::unique_ptr<QTcpSocket> socket;
        // Filled from each head line with a colon after its first byte. The status line has none
        // and is skipped, and a repeated name keeps its last value.
        QHash<QByteArray, QByteArray> head; // lower-case names
        QByteArray body;                    // as sent, chunk lines included
        // Set from the socket state at the last poll, so it is true only if the server had already
        // closed the connection.
        bool closed = false;
    };
    // A GET on a raw socket, read until the server closes it or `bodyBytes` (> 0) came.
    RawAnswer rawAnswer(const QString &path, qint64 bodyBytes);

private slots:
    void initTestCase();
    void cleanup();
    void faultsDoWhatTheySay();
    void requestLogRecordsRequests();
    void rawHttpKeepAliveAndChunkedBodies();
    void digestAndBasicAuthentication();
    void loadDataReplacesTheSeed();
    void executableServesAndObeysControlRoutes();
};

// Sends a bare HTTP/1.1 GET and polls with QTest::qWaitFor until done holds or kEventWaitMs runs
// out. A timeout is not reported, so callers judge by closed, head and body. A failed connect, or
// a head that never completes, leaves head and body empty.
TestServerControls::RawAnswer TestServerControls::rawAnswer(const QString &path, qint64 bodyBytes)
{
    RawAnswer answer;
    answer.socket = std::make_unique<QTcpSocket>();
    QTcpSocket &socket = *answer.socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_server.httpPort());
    if (!socket.waitForConnected(kEventWaitMs))
        return answer;
    // An HTTP/1.1 request without a Connection header keeps the connection open by default, so
    // closed reports a close made by the server.
    socket.write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray received;
    qsizetype headEnd = -1;
    // Example: with bodyBytes 1000 and the head ending at offset 180, polling stops once 180 + 4 +
    // 1000 = 1184 bytes are in. readAll takes all that is buffered, so the body may exceed
    // bodyBytes. With bodyBytes 0, only the close stops the polling.
    const auto done = [&] {
        received += socket.readAll();
        headEnd = received.indexOf("\r\n\r\n");
        answer.closed = socket.state() == QAbstractSocket::UnconnectedState;
        return answer.closed || (bodyBytes > 0 && headEnd > 0 && received.size() - headEnd - 4 >= bodyBytes);
    };
    (void)QTest::qWaitFor(done, kEventWaitMs);
    if (headEnd < 0)
        return answer;
    // Splitting on '\n' and trimming drops the '\r' of each CRLF.
    for (const QByteArray &line : received.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            answer.head.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    answer.body = received.mid(headEnd + 4);
    return answer;
}

// Nothing here plays a stream: without RTSP no live encoder runs beside the other tests'.
void TestServerControls::initTestCase()
{
    m_server.setRtspEnabled(false);
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    QVERIFY(m_server.httpPort() != 0);
    QCOMPARE(m_server.host(), QStringLiteral("127.0.0.1"));
}

void TestServerControls::cleanup()
{
    // QtTest calls this after every test function, so the faults, log entries and data each test
    // sets are passed to reset before the next test runs.
    m_server.reset();
}

void TestServerControls::faultsDoWhatTheySay()
{
    // Faults are set on the bare path while this request carries a query, so a fault matches by
    // path alone.
    const QString devices = QStringLiteral("api/v1/devices?start=0&limit=9999");
    TestServerFault status;
    status.status = 500;
    status.body = "服务器内部错误";
    // With one hit, only the next request fails. Set again with zero hits further down, the same
    // fault does not fire at all.
    status.remainingHits = 1;
    m_server.setFault(QStringLiteral("/api/v1/devices"), status);
    const Reply failed = get(devices);
    QCOMPARE(failed.status, 500);
    QCOMPARE(QString::fromUtf8(failed.body), QStringLiteral("服务器内部错误"));
    QCOMPARE(get(devices).status, 200); // the fault was for one hit only
    status.remainingHits = 0;
    m_server.setFault(QStringLiteral("/api/v1/devices"), status);
    QCOMPARE(get(devices).status, 200); // no hits left at all

    TestServerFault nonJson;
    nonJson.nonJson200 = true;
    nonJson.noContentType = true;
    // Given without the leading slash, this fault still matches, so both forms of a path are
    // accepted.
    m_server.setFault(QStringLiteral("api/v1/getotherconfig"), nonJson);
    const Reply html = get(QStringLiteral("api/v1/getotherconfig"));
    QCOMPARE(html.status, 200);
    QVERIFY(QJsonDocument::fromJson(html.body).isNull());
    QVERIFY(!html.headers.contains("content-type"));

    TestServerFault delayed;
    delayed.delayMs = 300;
    m_server.setFault(QStringLiteral("/api/v1/getuserinfo"), delayed);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(get(QStringLiteral("api/v1/getuserinfo")).status, 200);
    // The check allows 10 ms less than the 300 ms delay.
    QVERIFY(timer.elapsed() >= 290);

    TestServerFault silent;
    silent.neverAnswer = true;
    m_server.setFault(QStringLiteral("/api/v1/state/top"), silent);
    // The server holds this request unanswered, so send returns with finished false.
    QVERIFY(!send("GET", QStringLiteral("api/v1/state/top"), {}, {}, true, 400).finished);

    TestServerFault slow;
    slow.slowChunkDelayMs = 20;
    m_server.setFault(QStringLiteral("/api/v1/getserverinfo"), slow);
    timer.restart();
    const Reply chunked = get(QStringLiteral("api/v1/getserverinfo"));
    QCOMPARE(chunked.status, 200);
    QVERIFY(chunked.legacyBody().contains(QLatin1String("Server")));
    // The bound assumes 16-byte pieces 20 ms apart, with no wait before the first. Example: a
    // 160-byte body must take at least (160 / 16 - 1) × 20 = 180 ms.
    QVERIFY(timer.elapsed() >= 20 * (chunked.body.size() / 16 - 1));
    QVERIFY(chunked.headers.value("transfer-encoding").contains("chunked"));

    // The same pace with the length announced, for clients that measure their progress.
    slow.slowWithLength = true;
    m_server.setFault(QStringLiteral("/api/v1/getserverinfo"), slow);
    const Reply measured = get(QStringLiteral("api/v1/getserverinfo"));
    QVERIFY(measured.legacyBody().contains(QLatin1String("Server")));
    QCOMPARE(measured.headers.value("content-length"), QByteArray::number(measured.body.size()));
    QVERIFY(!measured.headers.contains("transfer-encoding"));

    // Read on a raw socket: Qt's HTTP client may send the request again when the
    // connection closes before it has read a byte, and answer that try instead.
    const QString clip = QStringLiteral("/download/alarm/1.mp4");
    // The clip is fetched once without a fault so that its full size is known to compare the cut
    // answers with.
    const qint64 clipSize = get(clip, false).body.size();
    QVERIFY(clipSize > 100000);
    TestServerFault cut;
    cut.closeMidBody = true;
    m_server.setFault(clip, cut);
    RawAnswer answer = rawAnswer(clip, 0);
    QVERIFY(answer.closed);
    QCOMPARE(answer.head.value("content-length").toLongLong(), clipSize);
    // The announced length is the full size, but fewer bytes arrive before the close; on failure,
    // the message gives how many came.
    QVERIFY2(answer.body.size() > 0 && answer.body.size() < clipSize, qPrintable(QString::number(answer.body.size())));

    // Broken off in chunks, before the last one; and with neither length nor chunks.
    cut = TestServerFault();
    cut.chunkedCut = true;
    m_server.setFault(clip, cut);
    answer = rawAnswer(clip, 0);
    QVERIFY(answer.closed);
    QCOMPARE(answer.head.value("transfer-encoding"), QByteArray("chunked"));
    // The count includes the chunk-size lines. It must still be more than a third of the clip and
    // less than all of it.
    QVERIFY(answer.body.size() > clipSize / 3 && answer.body.size() < clipSize);
    // A complete chunked body ends with a zero-size chunk; its absence shows the cut came before
    // the last chunk.
    QVERIFY(!answer.body.endsWith("0\r\n\r\n"));
    cut = TestServerFault();
    cut.closeDelimitedCut = true;
    m_server.setFault(clip, cut);
    answer = rawAnswer(clip, 0);
    QVERIFY(answer.closed);
    QVERIFY(!answer.head.contains("content-length") && !answer.head.contains("transfer-encoding"));
    QCOMPARE(answer.head.value("connection"), QByteArray("close"));
    // When only the close marks the end, exactly half the clip is sent.
    QCOMPARE(answer.body.size(), clipSize / 2);

    // A stall: the length announced, the first bytes, then an open and silent socket.
    cut = TestServerFault();
    cut.stallAfterBytes = 1000;
    m_server.setFault(clip, cut);
    // Asks rawAnswer to stop at 1000 body bytes, because a stalled connection is never closed.
    answer = rawAnswer(clip, 1000);
    QCOMPARE(answer.body.size(), 1000);
    QCOMPARE(answer.head.value("content-length").toLongLong(), clipSize);
    // After 200 ms more, nothing new may have arrived and the socket must still be open.
    QTest::qWait(200);
    QCOMPARE(answer.socket->bytesAvailable(), 0);
    QCOMPARE(answer.socket->state(), QAbstractSocket::ConnectedState);

    // An endless JSON body: as much as is read, and more.
    cut = TestServerFault();
    cut.endless = true;
    m_server.setFault(QStringLiteral("/api/v1/state/top"), cut);
    // Reading stops after 4 MiB of body, so the connection must still be open at that point.
    answer = rawAnswer(QStringLiteral("/api/v1/state/top"), 4 * 1024 * 1024);
    QVERIFY(!answer.closed);
    QVERIFY(answer.head.value("content-type").startsWith("application/json"));
    QCOMPARE(answer.head.value("transfer-encoding"), QByteArray("chunked"));
    // The body starts with the first chunk-size line; the text after its CRLF is the start of the
    // JSON.
    QVERIFY(answer.body.mid(answer.body.indexOf("\r\n") + 2).startsWith("{\"data\":["));
    // abort drops the connection at once, since the answer never reaches an end.
    answer.socket->abort();

    // clearFaults drops every fault together, so both faulted routes answer normally again.
    m_server.clearFaults();
    QCOMPARE(get(QStringLiteral("api/v1/state/top")).status, 200);
    QCOMPARE(get(QStringLiteral("download/alarm/1.mp4"), false).error, QNetworkReply::NoError);
}

void TestServerControls::requestLogRecordsRequests()
{
    // Cleared first so that the two requests below are entries 0 and 1.
    m_server.clearRequestLog();
    // Log times are compared with QDateTime's milliseconds since the epoch, so the log must use
    // the same clock.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    send("POST", QStringLiteral("api/v1/logout"), "{}", {{"X-Probe", "1"}});
    get(QStringLiteral("api/v1/channels?device=5&start=0&limit=20&getdevinfo=true&q=gate"));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const QList<TestServerRequest> log = m_server.requestLog();
    QCOMPARE(log.size(), 2);
    QVERIFY(log.at(0).receivedMs >= before);
    QVERIFY(log.at(1).answeredMs <= after);
    QCOMPARE(log.at(0).method, QByteArray("POST"));
    QCOMPARE(log.at(0).path, QStringLiteral("/api/v1/logout"));
    QCOMPARE(log.at(0).body, QByteArray("{}"));
    // The header was sent as X-Probe and is looked up in lower case, so the lookup ignores case.
    // The token header is never set in this test, yet it carries the server's token, so the client
    // adds it.
    QCOMPARE(log.at(0).header("x-probe"), QByteArray("1"));
    QCOMPARE(log.at(0).header("TOKEN"), m_server.token().toLatin1());
    // The query is logged raw, without its '?'.
    QCOMPARE(log.at(1).rawQuery, QByteArray("device=5&start=0&limit=20&getdevinfo=true&q=gate"));

    // When each request arrived and its answer went out: a held answer after its delay, one
    // never given not at all. Each request here leaves once the one before was answered.
    TestServerFault late;
    late.delayMs = 300;
    m_server.setFault(QStringLiteral("/api/v1/state/top"), late);
    QCOMPARE(get(QStringLiteral("api/v1/state/top")).status, 200);
    TestServerFault silent;
    silent.neverAnswer = true;
    m_server.setFault(QStringLiteral("/api/v1/getotherconfig"), silent);
    QNetworkRequest unanswered(m_server.url(QStringLiteral("api/v1/getotherconfig")));
    // Sent without waiting, since this request is never answered; the unique_ptr deletes the reply
    // when the test ends.
    std::unique_ptr<QNetworkReply> pending(m_network.get(unanswered));
    // Polls until the server has logged the fourth request, the unanswered one.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestLog().size(), 4, kEventWaitMs);
    const QList<TestServerRequest> timed = m_server.requestLog();
    // For entries 0 to 2: each was answered no earlier than it arrived. The next arrived no
    // earlier than that answer, since each client call waits for its reply.
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(timed.at(i).receivedMs > 0 && timed.at(i).answeredMs >= timed.at(i).receivedMs, qPrintable(timed.at(i).path));
        QVERIFY(timed.at(i + 1).receivedMs >= timed.at(i).answeredMs);
    }
    // Entry 2 is the held request; its answer came at least the 300 ms delay after it arrived.
    QVERIFY2(timed.at(2).answeredMs - timed.at(2).receivedMs >= late.delayMs,
             qPrintable(QStringLiteral("answered %1 ms after it arrived").arg(timed.at(2).answeredMs - timed.at(2).receivedMs)));
    QVERIFY(timed.at(3).receivedMs > 0);
    // An answeredMs of 0 marks a request that was never answered.
    QCOMPARE(timed.at(3).answeredMs, qint64(0));
    pending->abort();

    m_server.clearRequestLog();
    QVERIFY(m_server.requestLog().isEmpty());
}

void TestServerControls::rawHttpKeepAliveAndChunkedBodies()
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_server.httpPort());
    QVERIFY(socket.waitForConnected(kEventWaitMs));
    m_server.clearRequestLog();
    const QByteArray token = m_server.token().toLatin1();
    // Two requests go out in one write. The first is a chunked POST whose chunks "abc" and "defg"
    // (the second with an extension) must be joined to "abcdefg". The second is a GET sent right
    // behind it on the same connection.
    socket.write("POST /api/v1/logout HTTP/1.1\r\nHost: x\r\ntoken: " + token
                 + "\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;ext=1\r\ndefg\r\n0\r\n\r\n"
                   "GET /api/v1/getotherconfig HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray received;
    // received collects data across polls, so the count covers both answers however the bytes
    // arrive.
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count("HTTP/1.1 200") == 2, kEventWaitMs);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState); // kept alive
    QCOMPARE(m_server.requestLog().size(), 2);
    QCOMPARE(m_server.requestLog().at(0).body, QByteArray("abcdefg"));

    // A malformed request line on the same kept-alive connection must get a 400.
    socket.write("BROKEN\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains("HTTP/1.1 400"), kEventWaitMs);
}

void TestServerControls::digestAndBasicAuthentication()
{
    // Without credentials, the route answers 401 with a Digest challenge.
    const Reply challenged = get(QStringLiteral("auth/digest?x=1"), false);
    QCOMPARE(challenged.status, 401);
    const QByteArray challenge = challenged.headers.value("www-authenticate");
    QVERIFY(challenge.startsWith("Digest "));
    QVERIFY(challenge.contains("qop=\"auth\""));
    // Nonce and realm are taken as the first quoted value after each name in the challenge.
    const QByteArray nonce = QRegularExpression(QStringLiteral("nonce=\"([^\"]+)\"")).match(QString::fromLatin1(challenge)).captured(1).toLatin1();
    const QByteArray realm = QRegularExpression(QStringLiteral("realm=\"([^\"]+)\"")).match(QString::fromLatin1(challenge)).captured(1).toLatin1();
    // HA1 = MD5(user:realm:password) and HA2 = MD5("GET:" + uri). The response is
    // MD5(HA1:nonce:nc:cnonce:auth:HA2), with nc 00000001 and a fixed cnonce; every hash is used
    // as lower-case hex.
    auto digest = [&](const QString &password, const QByteArray &uri) {
        auto md5 = [](const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex(); };
        const QByteArray ha1 = md5(m_server.userName().toLatin1() + ':' + realm + ':' + password.toLatin1());
        const QByteArray ha2 = md5("GET:" + uri);
        const QByteArray response = md5(ha1 + ':' + nonce + ":00000001:9c4a71e0d2b85f36:auth:" + ha2);
        return "Digest username=\"" + m_server.userName().toLatin1() + "\", realm=\"" + realm + "\", nonce=\"" + nonce
               + "\", uri=\"" + uri + "\", cnonce=\"9c4a71e0d2b85f36\", nc=00000001, algorithm=MD5, response=\"" + response
               + "\", qop=auth";
    };
    const Reply accepted = send("GET", QStringLiteral("auth/digest?x=1"), {}, {{"Authorization", digest(m_server.password(), "/auth/digest?x=1")}}, false);
    QCOMPARE(accepted.status, 200);
    QCOMPARE(accepted.object().value(QLatin1String("auth")).toString(), QStringLiteral("digest"));
    // A wrong password changes HA1, so the response no longer matches.
    QCOMPARE(send("GET", QStringLiteral("auth/digest?x=1"), {}, {{"Authorization", digest(QStringLiteral("wrong"), "/auth/digest?x=1")}}, false).status, 401);
    // The header signs x=2 while the request asks for x=1, and that mismatch is refused.
    QCOMPARE(send("GET", QStringLiteral("auth/digest?x=1"), {}, {{"Authorization", digest(m_server.password(), "/auth/digest?x=2")}}, false).status, 401);
    // This route challenges without qop.
    QVERIFY(!get(QStringLiteral("auth/digest-noqop"), false).headers.value("www-authenticate").contains("qop"));

    // Basic credentials are the base64 of user:password.
    const QByteArray basic = "Basic " + (m_server.userName() + QLatin1Char(':') + m_server.password()).toLatin1().toBase64();
    QCOMPARE(send("GET", QStringLiteral("auth/basic"), {}, {{"Authorization", basic}}, false).status, 200);
    // A wrong password for the name admin is refused with a Basic challenge.
    const Reply refused = send("GET", QStringLiteral("auth/basic"), {}, {{"Authorization", "Basic " + QByteArray("admin:x").toBase64()}}, false);
    QCOMPARE(refused.status, 401);
    QVERIFY(refused.headers.value("www-authenticate").startsWith("Basic realm="));
}

void TestServerControls::loadDataReplacesTheSeed()
{
    // QTemporaryDir removes the directory, with data.json, when the test ends.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("data.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"Users":[{"UserName":"op","Password":"pw"}],
                   "Devices":[{"DeviceID":9,"DeviceName":"only"}],
                   "Channels":[{"ChannelID":90,"ParentDeviceID":9,"Name":"c","Online":1}]})");
    // Closed before loading so the written bytes are flushed to the file.
    file.close();
    QVERIFY(m_server.loadData(file.fileName()));
    QCOMPARE(m_server.userName(), QStringLiteral("op"));
    const QJsonArray devices = get(QStringLiteral("api/v1/devices?start=0&limit=9999")).legacyBody().value(QLatin1String("Devices")).toArray();
    QCOMPARE(devices.size(), 1);
    // Both counts must be 1, matching the single channel whose ParentDeviceID is 9 and whose
    // Online is 1.
    QCOMPARE(devices.at(0).toObject().value(QLatin1String("channelNums")).toInt(), 1);
    QCOMPARE(devices.at(0).toObject().value(QLatin1String("onlineChannelNums")).toInt(), 1);
    QVERIFY(!m_server.loadData(dir.filePath(QStringLiteral("missing.json"))));
    // A JSON array where an object is needed is refused, like a missing file.
    QVERIFY(!m_server.loadDataJson("[1,2]"));
    QCOMPARE(m_server.userName(), QStringLiteral("op")); // a failed load keeps the data
}

void TestServerControls::executableServesAndObeysControlRoutes()
{
    QProcess process;
    process.start(qEnvironmentVariable("ZELKA_BIN_DIR") + QStringLiteral("/zelka_test_server"),
                  {QStringLiteral("--no-rtsp"), QStringLiteral("--still-load")});
    QVERIFY(process.waitForStarted(kEventWaitMs));
    QRegularExpressionMatch match;
    QTRY_VERIFY_WITH_TIMEOUT((match = QRegularExpression(QStringLiteral("^http 127\\.0\\.0\\.1:(\\d+)$"), QRegularExpression::MultilineOption)
                                          .match(QString::fromLatin1(process.peek(4096)))).hasMatch(), 30000);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1));
    // Every call sends a JSON content type and the given verb, then waits through finish for up to
    // timeoutMs, 5000 by default.
    auto call = [this, &base](const QByteArray &method, const QString &path, const QByteArray &body = {}, int timeoutMs = 5000) {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        return finish(m_network.sendCustomRequest(request, method, body), timeoutMs);
    };
    const QJsonObject info = call("GET", QStringLiteral("__control/info")).object();
    // These are the executable's own data, not what loadData put into m_server.
    QCOMPARE(info.value(QLatin1String("userName")).toString(), QStringLiteral("admin"));
    QCOMPARE(call("POST", QStringLiteral("__control/fault"), R"({"path":"/api/v1/getotherconfig","status":503,"body":"busy"})").status, 200);
    QCOMPARE(call("GET", QStringLiteral("api/v1/getotherconfig")).status, 503);
    const QJsonArray log = QJsonDocument::fromJson(call("GET", QStringLiteral("__control/log")).body).array();
    // Only one entry, although info and fault came first, so control routes are not logged.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).toObject().value(QLatin1String("path")).toString(), QStringLiteral("/api/v1/getotherconfig"));
    const qint64 receivedMs = qint64(log.at(0).toObject().value(QLatin1String("receivedMs")).toDouble());
    QVERIFY(receivedMs > 0);
    QVERIFY(qint64(log.at(0).toObject().value(QLatin1String("answeredMs")).toDouble()) >= receivedMs);
    // The same log as lines, a decoded line break in a path escaped so that it stays one.
    call("GET", QStringLiteral("api/v1/a%0Ab%09?x=%0A&y"));
    const Reply lines = call("GET", QStringLiteral("__control/log/lines"));
    QCOMPARE(lines.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
    // Each line is the method, the path, '?' and the raw query; the '?' appears even when the
    // query is empty. The decoded control characters in the path are written as \n and \t, while
    // %0A in the query stays encoded.
    QCOMPARE(lines.body, QByteArray("GET /api/v1/getotherconfig?\nGET /api/v1/a\\nb\\t?x=%0A&y\n"));
    // reset clears the fault and the log together, so afterwards the log holds only the next call.
    QCOMPARE(call("POST", QStringLiteral("__control/reset")).status, 200);
    QCOMPARE(call("GET", QStringLiteral("api/v1/getotherconfig")).status, 200);
    QCOMPARE(call("GET", QStringLiteral("__control/log/lines")).body, QByteArray("GET /api/v1/getotherconfig?\n"));

    // Started with --still-load: state answers without load samples.
    QNetworkRequest stateRequest(QUrl(base + QStringLiteral("api/v1/state/top")));
    // The token from info is set by hand, since this request does not go through call.
    stateRequest.setRawHeader("token", info.value(QLatin1String("token")).toString().toLatin1());
    const QJsonObject state = QJsonDocument::fromJson(finish(m_network.get(stateRequest), 5000).body).object();
    QVERIFY2(state.value(QLatin1String("cpuData")).isArray() && state.value(QLatin1String("cpuData")).toArray().isEmpty(),
             QJsonDocument(state).toJson().constData());

    // The hostile mode: texts carry the canary's and the other host's pictures, paths name the
    // other host and are still served where a client resolved them on this one; "off" ends it.
    // The first switch on a machine makes the vast snapshots.
    QCOMPARE(call("POST", QStringLiteral("__control/hostile?port=7&canary=/c"), "on", 60000).status, 200);
    const QString copyright = call("GET", QStringLiteral("api/v1/getotherconfig")).legacyBody().value(QLatin1String("Copyright")).toString();
    QVERIFY2(copyright.endsWith(QLatin1String("<img src=\"file:///c\"><img src=\"http://127.0.0.2:7/x\">")), qPrintable(copyright));
    const QString advert = QJsonDocument::fromJson(call("GET", QStringLiteral("api/v1/advertisinglist")).body)
                               .array().at(0).toObject().value(QLatin1String("ImageUrl")).toString();
    QCOMPARE(advert, QStringLiteral("@127.0.0.2:7/media/advert/1.jpg"));
    // A path that begins with the other host is still served by this one.
    QCOMPARE(call("GET", QStringLiteral("@127.0.0.2:7/api/v1/getotherconfig")).status, 200);
    // Here the mode is switched off with a JSON body rather than through the query.
    QCOMPARE(call("POST", QStringLiteral("__control/hostile"), R"({"on":false})").status, 200);
    QVERIFY(!call("GET", QStringLiteral("api/v1/getotherconfig")).body.contains("<img"));
    // terminate asks the process to quit; it must then exit normally with code 0 within
    // kEventWaitMs.
    process.terminate();
    QVERIFY(process.waitForFinished(kEventWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestServerControls)
#include "tst_testservercontrols.moc"
