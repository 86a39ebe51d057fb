#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <algorithm>

#include "faultbody.h"
#include "httpconnectionpool.h"
#include "httptransportkit.h"
#include "limitedaccessmanager.h"
#include "replylimits.h"
#include "threadedtestserver.h"
#include "logcapture.h"
#include "residentmemory.h"
#include "straylistener.h"

// API exchanges: headers, statuses, time and size limits, the queue, Digest and Basic.
// Downloads: tst_httpdownloads.
class TestHttpManager : public QObject, protected HttpTransportKit
{
    Q_OBJECT

    using After = ScriptedHttpServer::After;

    // A caller's transfer limit for answers that never end: a few of the server's repeats.
    static constexpr int kInterimLimitMs = 10 * ScriptedHttpServer::kRepeatMs;
    static constexpr int kToldPatienceMs = 2 * kInterimLimitMs;

    // What one request through a raw script came to.
    struct RawRun
    {
        bool ended = false;
        QByteArray body;
        bool failed = false;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        qint64 total = -2;
        int progressAtEnd = 0; // downloadProgress since the last readyRead
        int channelFinished = 0;
        int finished = 0;
        int sent = 0;
        int connections = 0;
        QByteArray next;
        qint64 elapsedMs = 0; // from the request to its end
    };

    static QByteArray okAnswer(const QByteArray &body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    static QByteArray chunkedAnswer(const QByteArray &sizeLine, const QByteArray &data, const QByteArray &headers = {})
    {
        return "HTTP/1.1 200 OK\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n" + sizeLine + "\r\n" + data
            + "\r\n0\r\n\r\n";
    }

    static void trace(QNetworkReply *reply, RawRun &run)
    {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &run] {
            run.body += reply->readAll();
            run.progressAtEnd = 0;
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&run](qint64, qint64 total) {
            run.progressAtEnd += 1;
            run.total = total;
        });
        QObject::connect(reply, &QNetworkReply::readChannelFinished, reply, [&run] { run.channelFinished += 1; });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &run] {
            run.finished += 1;
            if (reply->isOpen())
                run.body += reply->readAll();
            run.failed = reply->error() != QNetworkReply::NoError;
            run.error = reply->error();
        });
    }

    // `answer` to a `verb` request, after a first exchange where asked; then one more request.
    // `limitMs`: the request's transfer limit (0: none); `patienceMs`: how long its end is
    // waited for.
    static RawRun runRaw(QNetworkAccessManager &manager, const QByteArray &verb, bool first, const QByteArray &stray,
                         const QByteArray &answer, After after = After::AsAnswered, int limitMs = 0,
                         int patienceMs = kEventWaitMs)
    {
        ScriptedHttpServer server;
        RawRun run;
        if (!server.listen())
            return run;
        server.script("/first", okAnswer("first"));
        server.script("/case", answer, after);
        server.script("/case", okAnswer("again"));
        server.script("/next", okAnswer("next"));
        QElapsedTimer clock;
        const auto ask = [&] {
            QNetworkRequest request(server.url(QStringLiteral("/case")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            request.setTransferTimeout(limitMs);
            clock.start();
            QNetworkReply *reply = verb == "HEAD" ? manager.head(request)
                : verb == "POST"                  ? manager.post(request, QByteArray("{}"))
                                                  : manager.get(request);
            trace(reply, run);
        };
        if (first) {
            QNetworkReply *earlier = manager.get(QNetworkRequest(server.url(QStringLiteral("/first"))));
            // A caller busy in its finish: the stray arrives meanwhile, unread.
            QObject::connect(earlier, &QNetworkReply::finished, earlier, [ask, &server, stray] {
                if (!stray.isEmpty())
                    server.sendStray(stray);
                QThread::msleep(20);
                ask();
            });
        } else {
            ask();
        }
        run.ended = waitForEvents([&run] { return run.finished > 0; }, patienceMs);
        run.elapsedMs = clock.elapsed();
        QNetworkReply *next = manager.get(QNetworkRequest(server.url(QStringLiteral("/next"))));
        if (waitForEvents([next] { return next->isFinished(); }))
            run.next = next->readAll();
        run.sent = int(server.requests().count(verb + " /case"));
        run.connections = server.connections();
        // Nothing reports into this run once it is over.
        for (QNetworkReply *reply : manager.findChildren<QNetworkReply *>())
            reply->disconnect();
        return run;
    }

private slots:
    void initTestCase() { QVERIFY2(startServer(), qPrintable(m_server.errorString())); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void tokenHeaderPerKind()
    {
        m_http->setToken(QStringLiteral("tok-1"));
        m_http->setToken(QString());
        QCOMPARE(m_http->token(), QStringLiteral("tok-1"));
        fault(QStringLiteral("/t/get"), bodyFault(200, "{}"));
        fault(QStringLiteral("/t/own"), bodyFault(200, "{}"));
        fault(QStringLiteral("/t/none"), bodyFault(200, "{}"));
        fault(QStringLiteral("/t/file"), bodyFault(200, tsRecord()));

        QCOMPARE(run(makeRequest(QStringLiteral("t/get?a=1"))).error, 0);
        HttpRequest *own = makeRequest(QStringLiteral("t/own"));
        own->useOwnToken = true;
        own->token = QStringLiteral("mine");
        QCOMPARE(run(own).error, 0);
        HttpRequest *none = makeRequest(QStringLiteral("t/none"));
        none->useOwnToken = true;
        QCOMPARE(run(none).error, 0);
        HttpRequest *download = makeRequest(QStringLiteral("t/file"), HttpRequest::Download);
        download->filePath = m_dir->filePath(QStringLiteral("f.bin"));
        QCOMPARE(run(download).error, 0);
        // A value that would end its header is never sent: the call fails, the server sees nothing.
        for (const QString &bad : {QStringLiteral("ab\r\nX-Injected: 1"), QStringLiteral("a\nb"), QString::fromLatin1("a\0b", 3)}) {
            HttpRequest *broken = makeRequest(QStringLiteral("t/get"));
            broken->useOwnToken = true;
            broken->token = bad;
            const Outcome refused = run(broken);
            QCOMPARE(refused.error, int(QNetworkReply::ProtocolInvalidOperationError));
            QVERIFY(!refused.errorString.isEmpty());
        }

        const QList<TestServerRequest> log = m_server.requestLog();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(0).rawQuery, QByteArray("a=1"));
        QCOMPARE(log.at(0).header("token"), QByteArray("tok-1"));
        QCOMPARE(log.at(1).header("token"), QByteArray("mine"));
        QVERIFY(log.at(2).header("token").isEmpty());
        QVERIFY(log.at(3).header("token").isEmpty());
        // Bodies are asked unencoded, by the API calls as by the downloads.
        for (const TestServerRequest &one : log)
            QCOMPARE(one.header("accept-encoding"), QByteArray("identity"));
    }

    void postHeaders()
    {
        fault(QStringLiteral("/p/json"), bodyFault(200, "{}"));
        fault(QStringLiteral("/p/xml"), bodyFault(200, "<a/>"));
        fault(QStringLiteral("/p/multi"), bodyFault(200, "{}"));
        QCOMPARE(run(makeRequest(QStringLiteral("p/json"), HttpRequest::Post)).error, 0);
        QCOMPARE(run(makeRequest(QStringLiteral("p/xml"), HttpRequest::Post, "<x/>", HttpRequest::Xml)).error, 0);
        HttpRequest *multi = makeRequest(QStringLiteral("p/multi"), HttpRequest::Post, {}, HttpRequest::MultiPart);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"alarmids\""));
        part.setBody("1,2,3");
        multi->multiPart.append(part);
        QCOMPARE(run(multi).error, 0);

        const QList<TestServerRequest> log = m_server.requestLog();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0).method, QByteArray("POST"));
        QCOMPARE(log.at(0).header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(log.at(0).header("content-length"), QByteArray("0"));
        QCOMPARE(log.at(1).header("content-type"), QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(log.at(1).body, QByteArray("<x/>"));
        QVERIFY(log.at(2).header("content-type").startsWith("multipart/form-data; boundary="));
        QVERIFY(log.at(2).body.contains("name=\"alarmids\""));
        QVERIFY(log.at(2).body.contains("1,2,3"));
    }

    void fullUrlReplacesHostPortAndPath()
    {
        fault(QStringLiteral("/full/x"), bodyFault(200, tsRecord()));
        for (HttpRequest::RequestType type : {HttpRequest::Get, HttpRequest::Post, HttpRequest::Download}) {
            auto *request = new HttpRequest(m_server.url(QStringLiteral("full/x")).toString(), {}, type);
            request->host = QStringLiteral("192.0.2.1"); // never reached
            request->filePath = m_dir->filePath(QStringLiteral("full.bin"));
            QCOMPARE(run(request).error, 0);
        }
        QCOMPARE(m_server.requestLog().size(), 3);
    }

    void statusMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("404") << 404 << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("500") << 500 << int(QNetworkReply::InternalServerError);
        QTest::newRow("403") << 403 << int(QNetworkReply::ContentAccessDenied);
        QTest::newRow("401") << 401 << int(QNetworkReply::AuthenticationRequiredError);
    }

    void statusMapping()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        fault(QStringLiteral("/s"), bodyFault(status, "server says no"));
        const Outcome outcome = run(makeRequest(QStringLiteral("s")));
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.error, error);
        QVERIFY(!outcome.errorString.isEmpty());
        QCOMPARE(outcome.data, QByteArray("server says no"));
    }

    void hangingApiRouteTimesOut()
    {
        TestServerFault hang;
        hang.neverAnswer = true;
        fault(QStringLiteral("/h"), hang);
        m_http->setRequestTimeout(300);
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = run(makeRequest(QStringLiteral("h")));
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.error, int(QNetworkReply::TimeoutError));
        QCOMPARE(outcome.errorString, QStringLiteral("请求超时."));
        QVERIFY(timer.elapsed() < 15000); // the 300 ms time-out, not the default 30 s

        // Calls that hang hold every connection to their server; one asked after them
        // waits for a connection, its time not running meanwhile: it is sent once they end,
        // and answered.
        m_http->setRequestTimeout(2000);
        fault(QStringLiteral("/behind"), bodyFault(200, "{}"));
        QList<std::shared_ptr<Outcome>> hung;
        for (int i = 0; i < HttpConnectionPool::kPerServer; ++i)
            hung.append(start(makeRequest(QStringLiteral("h"))));
        const Outcome behind = run(makeRequest(QStringLiteral("behind")));
        QCOMPARE(behind.error, 0);
        QCOMPARE(behind.data, QByteArray("{}"));
        QVERIFY(waitForEvents([&hung] {
            return std::all_of(hung.cbegin(), hung.cend(), [](const auto &one) { return one->finishedCount > 0; });
        }));
        for (const auto &one : std::as_const(hung))
            QCOMPARE(one->error, int(QNetworkReply::TimeoutError));
    }

    void slowButMovingBodyIsNotTimedOut()
    {
        // Many small chunks, each well inside the time-out (even on a loaded machine), the
        // whole body well past it.
        TestServerFault slow = bodyFault(200, patternBytes(480));
        slow.slowChunkDelayMs = 150;
        fault(QStringLiteral("/slowapi"), slow);
        m_http->setRequestTimeout(2000);
        const Outcome outcome = run(makeRequest(QStringLiteral("slowapi")));
        QCOMPARE(outcome.error, 0);
        QCOMPARE(outcome.data, patternBytes(480));
        QVERIFY(outcome.progressCount > 2);
    }

    // API answers are read when they end. One of nearly the limit arrives whole, also
    // while other calls hold part of theirs; answers that never end are ended by the size
    // limit, several at once, without each holding the limit's worth in memory.
    void answerSizeLimit()
    {
        QCOMPARE(m_http->answerLimit(), qint64(32 * 1024 * 1024));
        TestServerFault partial = bodyFault(200, QByteArray(3 * 1024 * 1024, 'p'));
        partial.stallAfterBytes = partial.body.size() - 1;
        fault(QStringLiteral("/partial"), partial);
        TestServerFault hang;
        hang.neverAnswer = true;
        fault(QStringLiteral("/hang"), hang);
        QList<std::shared_ptr<Outcome>> others;
        QList<HttpRequest *> outstanding;
        for (const QString &path : {QStringLiteral("partial"), QStringLiteral("partial"), QStringLiteral("partial"),
                                    QStringLiteral("hang"), QStringLiteral("hang")}) {
            outstanding.append(makeRequest(path));
            others.append(start(outstanding.last()));
        }
        QVERIFY(waitForEvents([&] { return std::all_of(others.cbegin(), others.cbegin() + 3, [](const auto &o) { return o->progressCount > 0; }); }));
        const QByteArray large = patternBytes(31 * 1024 * 1024);
        fault(QStringLiteral("/large"), bodyFault(200, large));
        const Outcome whole = run(makeRequest(QStringLiteral("large")));
        QCOMPARE(whole.error, 0);
        QCOMPARE(whole.data.size(), large.size());
        QVERIFY(whole.data == large);
        for (const auto &other : others)
            QCOMPARE(other->finishedCount, 0);
        qDeleteAll(outstanding); // released before their end, as a page that goes away does

        // Answers that never end, several at once, their server answering from a thread of
        // its own. Each ends as too large.
        TestServerFault endless;
        endless.endless = true;
        fault(QStringLiteral("/endless"), endless);
        ThreadedTestServer far;
        QVERIFY(far.start());
        QString farHost;
        quint16 farPort = 0;
        far.call([&](TestServer *server) {
            server->setFault(QStringLiteral("/endless"), endless);
            farHost = server->host();
            farPort = server->httpPort();
        });
        // Only the size limit may end them: a slow machine may leave one without a byte
        // for longer than the previous case's short time-out.
        m_http->setRequestTimeout(kEventWaitMs);
        QList<std::shared_ptr<Outcome>> endlessOnes;
        for (int i = 0; i < 12; ++i)
            endlessOnes.append(start(new HttpRequest(farHost, farPort, QStringLiteral("endless"))));
        const auto allEnded = [&] {
            return std::all_of(endlessOnes.cbegin(), endlessOnes.cend(), [](const auto &o) { return o->finishedCount > 0; });
        };
        constexpr qint64 mostGrowth = 256 * 1024 * 1024;
        // Each holds what its buffer allows: the small starts and the shared growth, not
        // twelve times the limit.
        const BoundedWait together = waitWithinMemory(allEnded, mostGrowth);
        QVERIFY2(together.done, qPrintable(QStringLiteral("%1 MB more").arg(together.grownBy >> 20)));
        for (const auto &outcome : endlessOnes)
            QCOMPARE(outcome->error, int(HttpRequest::AnswerTooLarge));
        qInfo("%d endless answers at once: %lld MB more", int(endlessOnes.size()), together.grownBy >> 20);

        // A limit set late holds from the first byte: the thread that asked is held up
        // between the request and its limit while the answer comes at full speed.
        LimitedAccessManager unarmed(nullptr, 0);
        const QUrl farUrl(QStringLiteral("http://%1:%2/").arg(farHost).arg(farPort));
        far.call([](TestServer *server) { server->setFault(QStringLiteral("/small"), bodyFault(200, "{}")); });
        // A kept-alive connection first, as the client's earlier calls leave: the answer
        // then comes at once.
        QNetworkReply *warm = unarmed.get(QNetworkRequest(farUrl.resolved(QUrl(QStringLiteral("small")))));
        QVERIFY(waitForEvents([warm] { return warm->isFinished(); }));
        const qint64 beforeLate = residentBytes();
        QNetworkReply *late = unarmed.get(QNetworkRequest(farUrl.resolved(QUrl(QStringLiteral("endless")))));
        QThread::msleep(1000);
        ReplyLimits::armSize(late, 4 * 1024 * 1024);
        const qint64 whileHeldUp = residentBytes() - beforeLate;
        const BoundedWait armedLate = waitWithinMemory([late] { return late->isFinished(); }, mostGrowth / 2);
        const qint64 lateGrowth = std::max(whileHeldUp, residentBytes() - beforeLate) + armedLate.grownBy;
        QVERIFY2(armedLate.done && lateGrowth < mostGrowth / 2,
                 qPrintable(QStringLiteral("%1 MB more").arg(lateGrowth >> 20)));
        QVERIFY(ReplyLimits::reasonOf(late) == ReplyLimits::Reason::TooLarge);
        qInfo("limit armed late: %lld MB more", lateGrowth >> 20);

        m_http->setAnswerLimit(4 * 1024 * 1024);
        const qint64 before = residentBytes();
        const Outcome outcome = run(makeRequest(QStringLiteral("endless")));
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.error, HttpRequest::AnswerTooLarge);
        QCOMPARE(outcome.errorString, QStringLiteral("服务器应答过大."));
        QVERIFY(outcome.data.isEmpty());
        QVERIFY2(residentBytes() - before < 64 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 MB more").arg((residentBytes() - before) >> 20)));
        // The connection is closed: the next call gets its answer.
        fault(QStringLiteral("/after"), bodyFault(200, "{}"));
        QCOMPARE(run(makeRequest(QStringLiteral("after"))).data, QByteArray("{}"));

        // A length announced past the limit ends the call at the answer's head, not when
        // the time limit ends a body that stopped coming.
        TestServerFault announced = bodyFault(200, QByteArray(5 * 1024 * 1024, 'x'));
        announced.stallAfterBytes = 1;
        fault(QStringLiteral("/announced"), announced);
        QCOMPARE(run(makeRequest(QStringLiteral("announced"))).error, HttpRequest::AnswerTooLarge);

        // A body sent encoded, unasked, that inflates past the limit ends as one sent past
        // it: 40 MB of zeros, some 40 KB in gzip.
        TestServerFault inflating = bodyFault(200, QByteArray(40 * 1024 * 1024, '\0'));
        inflating.contentEncoding = "gzip";
        fault(QStringLiteral("/inflating"), inflating);
        QCOMPARE(run(makeRequest(QStringLiteral("inflating"))).error, HttpRequest::AnswerTooLarge);
    }

    void unsupportedKindsFinishAtOnce()
    {
        const Outcome put = run(makeRequest(QStringLiteral("x"), HttpRequest::Put, "body"));
        QCOMPARE(put.finishedCount, 1);
        QVERIFY(put.error != 0);
        const Outcome queuedDownload = run(makeRequest(QStringLiteral("x"), HttpRequest::Download), nullptr,
                                           "requestQueue");
        QCOMPARE(queuedDownload.finishedCount, 1);
        QVERIFY(queuedDownload.error != 0);
        QVERIFY(m_server.requestLog().isEmpty());
    }

    void queueSendsInOrderAndSurvivesFailures()
    {
        fault(QStringLiteral("/q/1"), bodyFault(200, "one"));
        fault(QStringLiteral("/q/2"), bodyFault(500, "two"));
        fault(QStringLiteral("/q/4"), bodyFault(200, "four"));
        TestServerFault slowFirst = bodyFault(200, "one");
        slowFirst.delayMs = 150;
        fault(QStringLiteral("/q/1"), slowFirst);

        QStringList order;
        const QList<HttpRequest *> requests = {makeRequest(QStringLiteral("q/1")), makeRequest(QStringLiteral("q/2")),
                                               makeRequest(QStringLiteral("q/3"), HttpRequest::Put),
                                               makeRequest(QStringLiteral("q/4"))};
        for (HttpRequest *request : requests) {
            connect(request, &HttpRequest::finished, this, [request, &order]() {
                order << request->path + QLatin1Char('=') + QString::number(request->error);
                request->deleteLater();
            });
            QMetaObject::invokeMethod(m_http, "requestQueue", Qt::QueuedConnection, Q_ARG(HttpRequest *, request));
        }
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, kEventWaitMs);
        QCOMPARE(order.at(0), QStringLiteral("q/1=0"));
        QCOMPARE(order.at(1), QStringLiteral("q/2=%1").arg(int(QNetworkReply::InternalServerError)));
        QVERIFY(order.at(2).startsWith(QStringLiteral("q/3=")));
        QCOMPARE(order.at(3), QStringLiteral("q/4=0"));
        // One at a time: the second left only after the slow first had finished.
        const QList<TestServerRequest> log = m_server.requestLog();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0).path, QStringLiteral("/q/1"));
        QCOMPARE(log.at(1).path, QStringLiteral("/q/2"));
        QCOMPARE(log.at(2).path, QStringLiteral("/q/4"));
    }

    void digestChallengeThenCountingNonce()
    {
        const QString user = m_server.userName();
        const QString password = m_server.password();
        for (int i = 0; i < 10; ++i) {
            HttpRequest *request = makeRequest(QStringLiteral("auth/digest?n=%1").arg(i));
            Outcome outcome;
            connect(request, &HttpRequest::finished, this, [&outcome, request]() {
                outcome.finishedCount += 1;
                outcome.error = request->error;
                outcome.data = request->data;
                request->deleteLater();
            });
            m_http->requestAuth(request, user, password);
            QCOMPARE(outcome.finishedCount, 1);
            QCOMPARE(outcome.error, 0);
            QVERIFY(!outcome.data.isEmpty());
        }
        const QList<TestServerRequest> log = m_server.requestLog();
        QCOMPARE(log.size(), 11); // one challenge, then ten answered exchanges
        const QByteArray first = log.at(0).header("authorization");
        QVERIFY(first.contains("realm=\"\""));
        QVERIFY(first.contains("nc=00000001"));
        QVERIFY(first.endsWith("qop="));
        QVERIFY(log.at(1).header("authorization").contains("nc=00000001"));
        QVERIFY(log.at(1).header("authorization").contains("qop=auth"));
        QVERIFY(log.at(10).header("authorization").contains("nc=0000000a"));
    }

    void digestWrongPasswordCostsTwoExchanges()
    {
        HttpRequest *request = makeRequest(QStringLiteral("auth/digest"));
        int error = -1;
        connect(request, &HttpRequest::finished, this, [&error, request]() {
            error = request->error;
            request->deleteLater();
        });
        m_http->requestAuth(request, m_server.userName(), QStringLiteral("wrong"));
        QCOMPARE(error, HttpRequest::AuthenticationFailed);
        QCOMPARE(m_server.requestLog().size(), 2);
    }

    void basicChallenge_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    void basicChallenge()
    {
        QFETCH(bool, rightPassword);
        HttpRequest *request = makeRequest(QStringLiteral("auth/basic"));
        int error = -1;
        QByteArray data;
        connect(request, &HttpRequest::finished, this, [&, request]() {
            error = request->error;
            data = request->data;
            request->deleteLater();
        });
        m_http->requestAuth(request, m_server.userName(), rightPassword ? m_server.password() : QStringLiteral("x"));
        QCOMPARE(error, rightPassword ? 0 : HttpRequest::AuthenticationFailed);
        QCOMPARE(data.isEmpty(), !rightPassword);
        const QList<TestServerRequest> log = m_server.requestLog();
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(1).header("authorization").startsWith("Basic "));
    }

    // What the wire takes from a server besides a body: a head is held to a limit as a body
    // is, a redirect is the answer itself (never followed to the address it names, token and
    // all), and a kept-alive connection the server dropped under a request is tried again.
    void headsRedirectsAndDroppedConnections()
    {
        StrayListener stray;
        QVERIFY(stray.listen());
        ScriptedHttpServer scripted;
        QVERIFY(scripted.listen());
        LimitedAccessManager manager;
        const QUrl url = scripted.url(QStringLiteral("/x"));
        const auto fetch = [&](const QByteArray &answer, const QByteArray &verb = "GET") {
            scripted.script("/x", answer);
            QNetworkRequest request(url);
            request.setRawHeader("token", "operator-token");
            QNetworkReply *reply = verb == "HEAD" ? manager.head(request) : manager.get(request);
            // One not ended in time fails the checks on it.
            [[maybe_unused]] const bool ended = waitForEvents([reply] { return reply->isFinished(); });
            return reply;
        };

        const QByteArray head = "HTTP/1.1 200 OK\r\n";
        QCOMPARE(fetch(head + "X-Long: " + QByteArray(2 * 1024 * 1024, 'a'))->error(), QNetworkReply::ProtocolFailure);
        QByteArray manyLines = head;
        for (int i = 0; i < 1000; ++i)
            manyLines += "X-" + QByteArray::number(i) + ": v\r\n";
        QCOMPARE(fetch(manyLines + "\r\n")->error(), QNetworkReply::ProtocolFailure);
        // The limits hold for all of an answer's heads together, its interim ones with the
        // final one, however small each is.
        const QByteArray real = head + "Content-Length: 4\r\n\r\nreal";
        QByteArray manyInterim;
        for (int i = 0; i < 100; ++i)
            manyInterim += "HTTP/1.1 100 Continue\r\nX-" + QByteArray::number(i) + ": v\r\n\r\n";
        QCOMPARE(fetch(manyInterim + real)->error(), QNetworkReply::ProtocolFailure);
        QByteArray largeInterim;
        for (int i = 0; i < 3; ++i)
            largeInterim += "HTTP/1.1 103 Early Hints\r\nLink: </" + QByteArray(100 * 1024, 'a') + ">\r\n\r\n";
        QCOMPARE(fetch(largeInterim + real)->error(), QNetworkReply::ProtocolFailure);

        const QByteArray redirect = "HTTP/1.1 302 Found\r\nLocation: http://" + stray.authority().toLatin1()
            + "/x\r\nContent-Length: 0\r\n\r\n";
        QNetworkReply *redirected = fetch(redirect);
        QVERIFY(redirected->isFinished());
        QCOMPARE(redirected->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QTest::qWait(200);
        QCOMPARE(stray.connections(), 0);

        // Answered and kept alive; then that connection closes under the next request,
        // which comes again on a new one.
        QCOMPARE(fetch(head + "Content-Length: 2\r\n\r\nok")->readAll(), QByteArray("ok"));
        const int before = scripted.connections();
        scripted.script("/x", QByteArray());
        QNetworkReply *again = fetch(head + "Content-Length: 3\r\n\r\nyes");
        QCOMPARE(again->error(), QNetworkReply::NoError);
        QCOMPARE(again->readAll(), QByteArray("yes"));
        QCOMPARE(scripted.connections() - before, 1);

        // Heads that end the answer: interim ones before the real one (their headers not
        // kept), a HEAD's or a 204's length with no body after it. Each ends at once, and
        // its kept-alive connection serves the next request.
        struct Ended { QByteArray verb, answer, body; int status; };
        const QList<Ended> ended = {
            {"GET", "HTTP/1.1 100 Continue\r\n\r\n" + real, "real", 200},
            {"GET", "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n" + real, "real", 200},
            {"HEAD", head + "Content-Length: 1000\r\n\r\n", "", 200},
            {"GET", "HTTP/1.1 204 No Content\r\nContent-Length: 1000\r\n\r\n", "", 204},
        };
        for (const Ended &one : ended) {
            const int connected = scripted.connections();
            QNetworkReply *reply = fetch(one.answer, one.verb);
            QVERIFY2(reply->isFinished() && reply->error() == QNetworkReply::NoError, one.answer.constData());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), one.status);
            QCOMPARE(reply->readAll(), one.body);
            QVERIFY(!reply->hasRawHeader("Link"));
            QCOMPARE(fetch(real)->readAll(), QByteArray("real"));
            QCOMPARE(scripted.connections(), connected);
        }

        // A body far larger than the read buffer, taken in small steps, by length and in
        // chunks that end between the steps. The reply reads from the socket only into the
        // room its buffer has, so it never holds more than that buffer. No size limit is
        // armed: it grows the buffer on its own. A close (or a reset) that comes meanwhile
        // waits for the caller: the bytes before it are all taken, and only then does the
        // answer end, well where the body ran to the close or was whole, else cut short.
        LimitedAccessManager unarmed(nullptr, 0);
        const QByteArray large = patternBytes(300 * 1024);
        QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < large.size(); at += 7000)
            chunked += QByteArray::number(qMin<qsizetype>(7000, large.size() - at), 16) + "\r\n" + large.mid(at, 7000) + "\r\n";
        const QByteArray byLength = head + "Content-Length: 307200\r\n\r\n";
        const QByteArray cut = large.left(200 * 1024);
        struct Slow
        {
            QByteArray answer;
            ScriptedHttpServer::After after;
            QByteArray body; // what the caller takes: all of it, or after a reset what came of it
            QNetworkReply::NetworkError error;
        };
        using After = ScriptedHttpServer::After;
        const QList<Slow> slowReads = {
            {byLength + large, After::AsAnswered, large, QNetworkReply::NoError},
            {chunked + "0\r\n\r\n", After::AsAnswered, large, QNetworkReply::NoError},
            {byLength + large, After::Closes, large, QNetworkReply::NoError},
            {head + "\r\n" + large, After::Closes, large, QNetworkReply::NoError},
            {byLength + cut, After::Closes, cut, QNetworkReply::RemoteHostClosedError},
            {chunked, After::Closes, large, QNetworkReply::RemoteHostClosedError},
            {byLength + cut, After::Resets, cut, QNetworkReply::RemoteHostClosedError},
            {chunked, After::Resets, large, QNetworkReply::RemoteHostClosedError},
        };
        for (const Slow &slow : slowReads) {
            scripted.script("/x", slow.answer, slow.after);
            QNetworkReply *reply = unarmed.get(QNetworkRequest(url));
            reply->setReadBufferSize(4096);
            QByteArray taken;
            qint64 mostHeld = 0;
            bool reading = false;
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
                mostHeld = qMax(mostHeld, reply->bytesAvailable());
                if (reading)
                    taken += reply->read(1000);
            });
            // A caller busy at first: the rest of the answer, and the close, come meanwhile.
            QTest::qWait(200);
            reading = true;
            taken += reply->read(1000);
            QVERIFY(waitForEvents([reply] { return reply->isFinished(); }));
            taken += reply->readAll();
            QCOMPARE(reply->error(), slow.error);
            // A reset may drop what the system had not sent yet.
            QVERIFY(slow.after == After::Resets ? slow.body.startsWith(taken) : taken == slow.body);
            QVERIFY2(mostHeld <= 4096, qPrintable(QString::number(mostHeld)));
        }
    }

    // The same raw answers through this client's reader and through Qt's own reply, equal
    // where the RFC leaves a reader the choice; where it decides (the row names the section)
    // this reader's way, Qt's only told. Where asked, a first exchange on the same connection
    // comes before, its caller busy for 20 ms in its finish while `stray` arrives unasked
    // after that answer; after each, one more request gets its own answer.
    void rawAnswersAgainstQtsReply_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QByteArray>("stray");
        QTest::addColumn<QByteArray>("answer"); // empty: closed unanswered
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("sent"); // how often the request reached the server
        QTest::addColumn<int>("connections");
        QTest::addColumn<qint64>("total"); // the last downloadProgress's
        QTest::addColumn<bool>("rfcDecides");
        QTest::addColumn<After>("after"); // what the server does once the answer is written
        QTest::addColumn<int>("limitMs"); // the caller's transfer limit; 0: none

        const QByteArray gzipped = FaultBody::encoded("hello", "gzip");
        const auto row = [](const char *name) { return &QTest::newRow(name); };
        *row("stray answer after a busy caller's (RFC 9112 9.3)")
            << QByteArray("GET") << true << okAnswer("stray") << okAnswer("own") << QByteArray("own") << false << 1 << 2
            << qint64(3) << true << After::AsAnswered << 0;
        *row("204 with a body after it (RFC 9110 15.3.5)")
            << QByteArray("GET") << false << QByteArray() << "HTTP/1.1 204 No Content\r\n\r\n" + okAnswer("stray")
            << QByteArray() << false << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("length too short (RFC 9112 9.3)")
            << QByteArray("GET") << false << QByteArray() << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nhello")
            << QByteArray("hel") << false << 1 << 2 << qint64(3) << true << After::AsAnswered << 0;
        *row("length beside chunks (RFC 9112 6.3)")
            << QByteArray("GET") << false << QByteArray()
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
            << QByteArray("hello") << false << 1 << 2 << qint64(5) << true << After::AsAnswered << 0;
        *row("GET closed under it, sent again")
            << QByteArray("GET") << true << QByteArray() << QByteArray() << QByteArray("again") << false << 2 << 2
            << qint64(5) << false << After::AsAnswered << 0;
        *row("POST closed under it, not sent again (RFC 9110 9.2.2)")
            << QByteArray("POST") << true << QByteArray() << QByteArray() << QByteArray() << true << 1 << 2 << qint64(0)
            << true << After::AsAnswered << 0;
        *row("chunk size of 16 digits")
            << QByteArray("GET") << false << QByteArray() << chunkedAnswer("0000000000000005", "hello")
            << QByteArray("hello") << false << 1 << 1 << qint64(5) << false << After::AsAnswered << 0;
        *row("chunk size of 22 digits")
            << QByteArray("GET") << false << QByteArray() << chunkedAnswer("0000000000000000000005", "hello")
            << QByteArray("hello") << false << 1 << 1 << qint64(5) << false << After::AsAnswered << 0;
        *row("chunk size of 2^63 (RFC 9112 7.1)")
            << QByteArray("GET") << false << QByteArray() << chunkedAnswer("8000000000000000", "hello")
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("chunk size not hex (RFC 9112 7.1)")
            << QByteArray("GET") << false << QByteArray() << chunkedAnswer("zz", "hello")
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("closed within the length")
            << QByteArray("GET") << false << QByteArray()
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nhello")
            << QByteArray("hello") << true << 1 << 2 << qint64(10) << false << After::AsAnswered << 0;
        *row("gzip sent unasked")
            << QByteArray("GET") << false << QByteArray()
            << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzipped.size())
                   + "\r\n\r\n" + gzipped
            << QByteArray("hello") << false << 1 << 1 << qint64(5) << false << After::AsAnswered << 0;
        *row("deflate sent unasked, chunked")
            << QByteArray("GET") << false << QByteArray()
            << chunkedAnswer(QByteArray::number(FaultBody::encoded("hello", "deflate").size(), 16),
                             FaultBody::encoded("hello", "deflate"), "Content-Encoding: deflate\r\n")
            << QByteArray("hello") << false << 1 << 1 << qint64(5) << false << After::AsAnswered << 0;
        *row("content coding unknown (RFC 9110 12.5.3)")
            << QByteArray("GET") << false << QByteArray()
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: compress\r\nContent-Length: 5\r\n\r\nhello")
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("transfer coding gzip (RFC 9112 6.1)")
            << QByteArray("GET") << false << QByteArray()
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\n" + gzipped
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("transfer codings gzip, chunked (RFC 9112 6.1)")
            << QByteArray("GET") << false << QByteArray()
            << chunkedAnswer(QByteArray::number(gzipped.size(), 16), gzipped).replace("chunked", "gzip, chunked")
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("101 is final (RFC 9110 15.2.2)")
            << QByteArray("GET") << false << QByteArray()
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: close\r\n\r\n")
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::AsAnswered << 0;
        *row("interim 103 before the answer (RFC 9110 15.2)")
            << QByteArray("GET") << false << QByteArray()
            << "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + okAnswer("real")
            << QByteArray("real") << false << 1 << 1 << qint64(4) << true << After::AsAnswered << 0;
        // Interim answers are not progress: a server that sends nothing else meets the
        // caller's limit, and the connection is closed.
        *row("interim answers without end")
            << QByteArray("GET") << false << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n")
            << QByteArray() << true << 1 << 2 << qint64(0) << true << After::Repeats << kInterimLimitMs;
        *row("HEAD's total is its length")
            << QByteArray("HEAD") << false << QByteArray() << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
            << QByteArray() << false << 1 << 1 << qint64(1000) << false << After::AsAnswered << 0;
        *row("204's total is its length")
            << QByteArray("GET") << false << QByteArray() << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n")
            << QByteArray() << false << 1 << 1 << qint64(7) << false << After::AsAnswered << 0;

        // A close or a reset ends the answer wherever it falls, as a lost connection: a line
        // it cuts short is never finished. An answer that had begun is not sent again, on a
        // kept connection either (Qt's reply sends a GET cut in its head twice more).
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        struct Cut
        {
            const char *place;
            bool first;
            QByteArray answer, body;
        };
        const QList<Cut> cuts = {
            {"in the status line (RFC 9110 9.2.2)", false, "HTTP/1.1 20", ""},
            {"in a kept connection's status line (RFC 9110 9.2.2)", true, "HTTP/1.1 20", ""},
            {"in a header (RFC 9110 9.2.2)", false, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Cut: ab", ""},
            {"in a chunk-size line (RFC 9112 8)", false, chunked + "5\r\nhello\r\n1", "hello"},
            {"in the CRLF after a chunk (RFC 9112 8)", false, chunked + "5\r\nhello\r", "hello"},
        };
        // Once its last chunk came the message is whole: a close there, in the trailers or
        // after them ends it well (the trailers dropped, the connection not used again).
        const QByteArray lastChunk = chunked + "5\r\nhello\r\n0\r\n";
        const QList<Cut> whole = {
            {"after the last chunk (RFC 9112 7.1)", false, lastChunk, "hello"},
            {"after a kept connection's last chunk (RFC 9112 7.1)", true, lastChunk, "hello"},
            {"in a trailer (RFC 9112 7.1)", false, lastChunk + "X-Trailer: a", "hello"},
            {"after a trailer (RFC 9112 7.1)", false, lastChunk + "X-Trailer: a\r\n", "hello"},
        };
        for (const auto &[places, fails] : {std::pair(cuts, true), std::pair(whole, false)}) {
            for (const Cut &cut : places) {
                for (const After after : {After::Closes, After::Resets}) {
                    const QByteArray name = QByteArray(after == After::Closes ? "closed " : "reset ") + cut.place;
                    *row(name.constData()) << QByteArray("GET") << cut.first << QByteArray() << cut.answer << cut.body
                                           << fails << 1 << 2 << qint64(cut.body.size()) << true << after << 0;
                }
            }
        }
    }

    void rawAnswersAgainstQtsReply()
    {
        QFETCH(QByteArray, verb);
        QFETCH(bool, first);
        QFETCH(QByteArray, stray);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(int, sent);
        QFETCH(int, connections);
        QFETCH(qint64, total);
        QFETCH(bool, rfcDecides);
        QFETCH(After, after);
        QFETCH(int, limitMs);

        LimitedAccessManager limited;
        const RawRun ours = runRaw(limited, verb, first, stray, answer, after, limitMs);
        QVERIFY(ours.ended);
        QCOMPARE(ours.body, body);
        QCOMPARE(ours.failed, fails);
        QCOMPARE(ours.sent, sent);
        QCOMPARE(ours.connections, connections);
        QCOMPARE(ours.next, QByteArray("next"));
        if (limitMs > 0 && fails) { // the limit, not sooner (a coarse timer may fire 5 % early)
            QCOMPARE(ours.error, QNetworkReply::OperationCanceledError);
            QVERIFY2(ours.elapsedMs >= limitMs * 9 / 10, qPrintable(QString::number(ours.elapsedMs)));
        } else if (after != After::AsAnswered && fails) {
            QCOMPARE(ours.error, QNetworkReply::RemoteHostClosedError); // the close, not a time limit
        }
        // As Qt's reply ends: one last downloadProgress, readChannelFinished, finished. (An
        // end that comes apart from the last bytes, a failure or a close, may follow a
        // progress report that was due anyway.)
        QCOMPARE(ours.total, total);
        if (fails || after != After::AsAnswered)
            QVERIFY(ours.progressAtEnd >= 1);
        else
            QCOMPARE(ours.progressAtEnd, 1);
        QCOMPARE(ours.channelFinished, 1);
        QCOMPARE(ours.finished, 1);

        // Where it is only told, Qt's reply is not waited for long: it never ends some of
        // these answers.
        QNetworkAccessManager plain;
        const RawRun qts = runRaw(plain, verb, first, stray, answer, after, limitMs,
                                  rfcDecides ? kToldPatienceMs : kEventWaitMs);
        if (rfcDecides) {
            qInfo("Qt's reply: ended %d, failed %d, body \"%s\", sent %d, next \"%s\"", qts.ended, qts.failed,
                  qts.body.left(40).toHex().constData(), qts.sent, qts.next.left(40).constData());
            return;
        }
        QVERIFY(qts.ended);
        QCOMPARE(qts.body, ours.body);
        QCOMPARE(qts.failed, ours.failed);
        QCOMPARE(qts.sent, ours.sent);
        QCOMPARE(qts.next, ours.next);
        QCOMPARE(qts.total, ours.total);
        QCOMPARE(qts.channelFinished, ours.channelFinished);
    }

    void authorizationNeverLogged()
    {
        LogCapture log;
        m_http->setToken(QStringLiteral("secret-token"));
        HttpRequest *request = makeRequest(QStringLiteral("auth/digest"));
        connect(request, &HttpRequest::finished, request, &HttpRequest::deleteLater);
        m_http->requestAuth(request, m_server.userName(), QStringLiteral("wrong-password"));
        const QStringList lines = log.lines();
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QStringLiteral("Digest username")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("response=")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("secret-token")), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpManager)
#include "tst_httpmanager.moc"
