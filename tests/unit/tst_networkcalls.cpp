/*
 * Drives the network client's group, favourite, live-stream, PTZ, alarm and record calls against a
 * local test server. Each test checks both the request a call sends and what its callback
 * receives. One fixture, f, is shared by every test: initTestCase starts the server once, init
 * resets the fixture and logs in before each test, and cleanup tears it down, so each test body
 * begins with a logged-in client. Most tests pass the recorder's callback, wait until that many
 * callbacks have arrived, and read arguments by call index and argument index. Faults set on a
 * server path replace its answer with a status, a body, a delay or no answer at all, which reaches
 * failure, refusal and ordering cases. The PTZ tests use script callbacks that push "tag:ok" into
 * a shared script array, so the order of answers can be compared as a list.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "apiclientfixture.h"
#include "channelinfo.h"
#include "devicemanager.h"
#include "logcapture.h"
#include "straylistener.h"

// Groups, favourites, live streams, PTZ, alarms and records against the test server.
class TestNetworkCalls : public QObject
{
    Q_OBJECT

private:
    // Fixture shared by all tests; through it the tests reach the test server, the client under
    // test, the callback recorder, the settings and the script engine.
    ApiClientFixture f;

    QString root() const { return QStringLiteral("http://%1:%2").arg(f.server.host()).arg(f.server.httpPort()); }

private slots:
    // Starts the server once for the whole run; on failure the server's own error text becomes the
    // failure message.
    void initTestCase() { QVERIFY2(f.startServer(), qPrintable(f.server.errorString())); }

    void init()
    {
        // Runs before every test function, so each one starts from a reset fixture.
        f.setUp();
        // A failed login fails the test before its body runs.
        QVERIFY(f.logIn());
    }

    // Pairs with the setUp in init; QTest calls it after each test function, including one that
    // failed.
    void cleanup() { f.tearDown(); }

    void groupAndFavouriteLists()
    {
        // Each call waits for its own callback count before lastPathAndQuery is read, so the path
        // checked belongs to that call; the group and device ids go straight into the query.
        f.client->getGroupDevice(4, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/labelowninfo?labelid=4"));
        f.client->getGroupDeviceChannel(4, 9, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/labeldeviceowninfo?labelid=4&deviceid=9"));
        f.client->getGroupList(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/labelchannel/info"));
        // argument(2, 0) is the first argument of the third callback: the group list must be a
        // non-empty array-like value.
        QVERIFY(f.recorder->argument(2, 0).property(QStringLiteral("length")).toInt() > 0);
        f.client->getGroupChannelList(1, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/own/label/channels?labelid=1"));
        f.client->getFavoriteList(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(5));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/favorites"));
        // The favourites list must come back as a script array; its length is not checked.
        QVERIFY(f.recorder->argument(4, 0).isArray());
    }

    void favouriteThroughTheTree()
    {
        // A channel built from the JSON a tree node carries; ParentDeviceID becomes the device
        // parameter of the request.
        ChannelInfo channel(QJsonDocument::fromJson(R"({"ChannelID": 101, "ParentDeviceID": 1})").object());
        // Counts change signals, to show that a repeated add that changes nothing emits no second
        // signal.
        QSignalSpy flag(&channel, &ChannelInfo::favoritesChannelChanged);
        f.client->addFavoritesChannel(&channel);
        // The flag changes only when the reply is handled, so the test polls for it rather than
        // checking at once.
        QTRY_COMPARE_WITH_TIMEOUT(channel.favoritesChannel(), 1, kEventWaitMs);
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/addfavoriteschannel?device=1&channel=101"));
        f.client->addFavoritesChannel(&channel);
        // The second add still reaches the server; waiting for two logged requests plus 100 ms
        // lets its reply be handled before the signal count is read.
        f.waitForLog(2);
        QTest::qWait(100);
        QCOMPARE(flag.count(), 1);
        f.client->deleteFavoritesChannel(&channel);
        QTRY_COMPARE_WITH_TIMEOUT(channel.favoritesChannel(), 0, kEventWaitMs);
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/deletefavoriteschannel?device=1&channel=101"));

        // A channel released before its reply is left alone.
        auto *doomed = new ChannelInfo(QJsonDocument::fromJson(R"({"ChannelID": 101, "ParentDeviceID": 1})").object());
        // The delayed reply lands after the channel is deleted; the 400 ms wait lets it be
        // handled, and the run must survive that handling.
        TestServerFault slow;
        slow.delayMs = 200;
        f.server.setFault(QStringLiteral("/api/v1/addfavoriteschannel"), slow);
        f.client->addFavoritesChannel(doomed);
        delete doomed;
        QTest::qWait(400);
    }

    void favouriteByIdsCallsBackOnlyOnSuccess()
    {
        // On success the callback gets true and an empty message.
        f.client->addFavoritesChannel(1, 101, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        QCOMPARE(f.recorder->argument(0, 1).toString(), QString());
        // A 500 on delete: waiting for the request and 200 ms more gives the reply time to be
        // handled, and the count staying at 1 shows this failure does not call back.
        f.fault(QStringLiteral("/api/v1/deletefavoriteschannel"), 500, "no");
        f.client->deleteFavoritesChannel(1, 101, f.recorder->callback());
        f.waitForLog(2);
        QTest::qWait(200);
        QCOMPARE(f.recorder->count(), 1);
    }

    void channelTokenAndStream_data()
    {
        // An empty expectedUrl means the server's RTSP address is passed through; otherwise the
        // path is expected joined to the server root.
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("rtsp unchanged") << QStringLiteral("RTSP") << QString();
        QTest::newRow("flv completed") << QStringLiteral("FLV") << QStringLiteral("/live/101.flv");
        QTest::newRow("hls completed") << QStringLiteral("HLS") << QStringLiteral("/hls/live/101/index.m3u8");
    }

    void channelTokenAndStream()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, expectedUrl);
        // The player protocol setting is sent as the protocol parameter and decides whether a
        // returned path is completed.
        f.settings->setPlayerProtocol(protocol);
        f.client->getChannelToken(101, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/gettoken?channel=101"));
        // The token callback echoes the channel id first, then the token.
        QCOMPARE(f.recorder->argument(0, 0).toInt(), 101);
        const QString token = f.recorder->argument(0, 1).toString();
        QVERIFY(!token.isEmpty());

        f.client->getChannelStream(1, 101, token, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        // The token is percent-encoded in the query, so characters such as '+' or '/' in it
        // survive the trip.
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/devices/channelstream?device=1&channel=101&protocol=%1&token=%2")
                                           .arg(protocol, QString::fromLatin1(QUrl::toPercentEncoding(token))));
        QCOMPARE(f.recorder->argument(1, 0).toInt(), 101);
        const QString url = f.recorder->argument(1, 1).toString();
        if (expectedUrl.isEmpty())
            QVERIFY2(url.startsWith(QStringLiteral("rtsp://127.0.0.1:")), qPrintable(url));
        else if (expectedUrl.startsWith(QLatin1Char('=')))
            QCOMPARE(url, expectedUrl.mid(1));
        else
            QCOMPARE(url, root() + expectedUrl);
        // The third stream-callback argument is the keepalive path, the same form
        // keepaliveAddressRules passes to keepaliveChannleStream.
        QCOMPARE(f.recorder->argument(1, 2).toString(), QStringLiteral("/api/v1/devices/channelstream"));
    }

    void httpsStreamUrlPassesUnchangedAndFailuresStaySilent()
    {
        f.settings->setPlayerProtocol(QStringLiteral("FLV"));
        // With FLV chosen, a whole https address in the reply is not joined to the root; only bare
        // paths are.
        f.fault(QStringLiteral("/api/v1/devices/channelstream"), 200,
                "{\"ZelkaVSS\":{\"Body\":{\"URL\":\"https://cdn.example/live.flv\",\"KeepaliveURL\":\"k\"}}}");
        f.client->getChannelStream(1, 101, QStringLiteral("t"), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 1).toString(), QStringLiteral("https://cdn.example/live.flv"));
        // A failed token request: after the request and 200 ms more, the recorder still holds only
        // the stream callback, so the failure stays silent.
        f.fault(QStringLiteral("/api/v1/gettoken"), 500, "");
        f.client->getChannelToken(101, f.recorder->callback());
        f.waitForLog(2);
        QTest::qWait(200);
        QCOMPARE(f.recorder->count(), 1);
    }

    // Only network addresses reach the tile (paths: the tile's own test); "file:" or one of
    // FFmpeg's local protocols is refused with a log line, as a failed call, and network
    // schemes pass in any letter case. Whole addresses may name a media server of their
    // own; a path (FLV, HLS) is the server's, and one that resolves elsewhere is refused.
    void streamAddressOnlyOverTheNetwork_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("played"); // empty: refused; "=": the address as sent
        // The same path that FLV completes is refused when the setting reads 'flv', so completion
        // depends on the exact protocol text.
        QTest::newRow("lower-case flv path") << QStringLiteral("flv") << QStringLiteral("/live/101.flv") << QString();
        QTest::newRow("file scheme") << QStringLiteral("RTSP") << QStringLiteral("FILE:///dev/urandom") << QString();
        QTest::newRow("concat") << QStringLiteral("RTSP") << QStringLiteral("concat:/dev/zero|/dev/zero") << QString();
        QTest::newRow("pipe") << QStringLiteral("RTSP") << QStringLiteral("pipe:0") << QString();
        QTest::newRow("subfile") << QStringLiteral("RTSP") << QStringLiteral("subfile:,,start,0,end,0,,:/dev/zero")
                                 << QString();
        // An empty address is refused like a local one.
        QTest::newRow("empty") << QStringLiteral("RTSP") << QString() << QString();
        QTest::newRow("upper-case rtsp") << QStringLiteral("RTSP") << QStringLiteral("RTSP://cam/1") << "=";
        QTest::newRow("mixed-case rtmp") << QStringLiteral("RTMP") << QStringLiteral("RtMp://cam/live") << "=";
        QTest::newRow("upper-case https") << QStringLiteral("FLV") << QStringLiteral("HTTPS://cdn/a.flv") << "=";
        QTest::newRow("flv file scheme") << QStringLiteral("FLV") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("flv path as user info") << QStringLiteral("FLV") << QStringLiteral("@127.0.0.2:9/live.flv")
                                               << QString();
        QTest::newRow("hls network path") << QStringLiteral("HLS") << QStringLiteral("//127.0.0.2:9/a.m3u8") << QString();
        // Completed paths are percent-encoded as UTF-8: the blank becomes %20 and each CJK
        // character three %XX bytes.
        QTest::newRow("flv path, blank and CJK") << QStringLiteral("FLV") << QStringLiteral("/live/通道 1.flv")
                                                 << QStringLiteral("/live/%E9%80%9A%E9%81%93%201.flv");
    }

    void streamAddressOnlyOverTheNetwork()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, address);
        QFETCH(QString, played);
        f.settings->setPlayerProtocol(protocol);
        // The fault answers 200 with the reply shape the client reads, URL and KeepaliveURL under
        // Body, so only the address varies between rows.
        const QJsonObject body{{QStringLiteral("URL"), address}, {QStringLiteral("KeepaliveURL"), QStringLiteral("k")}};
        const QJsonObject envelope{{QStringLiteral("ZelkaVSS"), QJsonObject{{QStringLiteral("Body"), body}}}};
        f.fault(QStringLiteral("/api/v1/devices/channelstream"), 200, QJsonDocument(envelope).toJson());
        // Captures log output from here on, so the refusal line can be waited for.
        LogCapture log;
        f.client->getChannelStream(1, 101, QStringLiteral("t"), f.recorder->callback());
        // Allowed rows: '=' expects the address unchanged, anything else the server root plus the
        // encoded path.
        if (!played.isEmpty()) {
            QVERIFY(f.recorder->waitFor(1));
            QCOMPARE(f.recorder->argument(0, 1).toString(), played == QLatin1String("=") ? address : root() + played);
            return;
        }
        // A refusal sends no callback, so the log line is the only sign the reply has been
        // handled; waiting on it avoids a fixed sleep.
        QVERIFY(waitForEvents([&log]() { return log.contains(QStringLiteral("getChannelStream refused")); }));
        // One more event pass before counting lets any callback queued alongside the log line run
        // first.
        QCoreApplication::processEvents();
        QCOMPARE(f.recorder->count(), 0);
    }

    // The keepalive carries the operator's token: it goes to the server's own address only,
    // a path on it or the whole address, never to another host or a local file.
    void keepaliveAddressRules()
    {
        // The query every accepted keepalive below must carry, after any query the address already
        // had.
        const QString query = QStringLiteral("device=1&channel=101&protocol=RTSP&token=tok&type=keepalive");
        // A bare path is resolved on the server root.
        f.client->keepaliveChannleStream(1, 101, QStringLiteral("tok"), QStringLiteral("/api/v1/devices/channelstream"));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/devices/channelstream?") + query);
        // Cleared so that each check reads only the request of the call just made.
        f.server.clearRequestLog();
        // The whole address of the server itself, its own query kept.
        f.client->keepaliveChannleStream(1, 101, QStringLiteral("tok"),
                                         root() + QStringLiteral("/api/v1/devices/channelstream?session=7"));
        // The address's own session=7 stays first, joined to the keepalive fields with '&'.
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/devices/channelstream?session=7&") + query);
        f.server.clearRequestLog();

        // A second local listener: any connection it gets would show that a keepalive left the
        // server.
        StrayListener stray;
        QVERIFY(stray.listen());
        const QString own = QStringLiteral("127.0.0.1:%1").arg(f.server.httpPort());
        // Each form leads off the server if followed: a plain other host, a path read as user
        // info, a network-path reference, the server's own authority as user info before '@', the
        // right host on https, and a file URL whose fragment merely mentions http.
        const QStringList elsewhere = {
            QStringLiteral("http://") + stray.authority() + QStringLiteral("/ka"),
            QStringLiteral("@") + stray.authority() + QStringLiteral("/ka"),
            QStringLiteral("//") + stray.authority() + QStringLiteral("/ka"),
            QStringLiteral("http://") + own + QLatin1Char('@') + stray.authority() + QStringLiteral("/ka"),
            QStringLiteral("https://") + own + QStringLiteral("/ka"),
            QStringLiteral("file:///tmp/x#http"),
        };
        LogCapture log;
        for (const QString &address : elsewhere)
            f.client->keepaliveChannleStream(1, 101, QStringLiteral("tok"), address);
        // A call after them that reaches the server: anything they sent left before it.
        f.client->keepaliveChannleStream(1, 101, QStringLiteral("tok"), QStringLiteral("api/v1/devices/channelstream"));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/devices/channelstream?") + query);
        // Extra 300 ms for any stray connection to arrive before the listener is checked.
        QTest::qWait(300);
        QVERIFY2(stray.connections() == 0, stray.received().constData());
        // Only the final call reached the server, so none of the refused forms fell back to it.
        QCOMPARE(f.server.requestLog().size(), 1);
        // One refusal line per refused address.
        QCOMPARE(log.lines().filter(QStringLiteral("keepaliveChannleStream refused")).size(), elsewhere.size());
    }

    void stopStream()
    {
        // stream_type is passed through as given, and success calls back true.
        f.client->stopChannelStream(1, 101, QStringLiteral("play"), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/devices/stopchannelstream?device=1&channel=101&stream_type=play"));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
    }

    void ptzTexts_data()
    {
        // Rows map each PtzCommand to the text sent; values with no text, such as FocusNear or the
        // diagonal RightDown here, go out as empty parameters rather than stopping the call.
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("query");
        QTest::newRow("stop up") << int(NetworkManager::Stop) << int(NetworkManager::Up)
                                 << QStringLiteral("command=stop&direction=up&speed=100");
        QTest::newRow("focus near") << int(NetworkManager::FocusNear) << int(NetworkManager::FocusNear)
                                    << QStringLiteral("command=&direction=&speed=100");
        QTest::newRow("zoom") << int(NetworkManager::ZoomIn) << int(NetworkManager::ZoomOut)
                              << QStringLiteral("command=zoomin&direction=zoomout&speed=100");
        QTest::newRow("moves") << int(NetworkManager::Down) << int(NetworkManager::Left)
                               << QStringLiteral("command=down&direction=left&speed=100");
        QTest::newRow("right, diagonal") << int(NetworkManager::Right) << int(NetworkManager::RightDown)
                                         << QStringLiteral("command=right&direction=&speed=100");
    }

    void ptzTexts()
    {
        QFETCH(int, command);
        QFETCH(int, direction);
        QFETCH(QString, query);
        // The ints from the rows are cast back to the enum; command and direction share one enum,
        // so any value can be tried in either slot.
        f.client->ptzControl(1, 101, NetworkManager::PtzCommand(command), NetworkManager::PtzCommand(direction), 100,
                             f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/ptzcontrol?device=1&channel=101&") + query);
    }

    // The PTZ test kit: callbacks that log "tag:ok" in call order, and the "channel:command"
    // of the first n PTZ requests the server received.
    QJSValue ptzTagged()
    {
        // Replaces the shared array; callbacks from an earlier factory still fill the new one,
        // because they look up 'order' by name when called, which is why later cases call
        // ptzTagged() without keeping its result.
        f.engine->globalObject().setProperty(QStringLiteral("order"), f.engine->newArray());
        return f.engine->evaluate(
            QStringLiteral("(function(tag) { return function(ok) { order.push(tag + ':' + ok); }; })"));
    }
    QStringList ptzAnswers(int n)
    {
        // The length is read afresh from the script each time, since callbacks push into the array
        // between checks.
        const auto count = [this] { return f.engine->globalObject().property("order").property("length").toInt(); };
        (void)waitForEvents([&] { return count() >= n; });
        return f.engine->globalObject().property("order").toVariant().toStringList();
    }
    QStringList ptzCommands(int n)
    {
        QStringList sent;
        // Waits for n logged requests, then reduces each one returned to channel:command, e.g.
        // '101:stop'.
        for (const TestServerRequest &request : f.waitForLog(n)) {
            const QUrlQuery query(QString::fromUtf8(request.rawQuery));
            sent << query.queryItemValue("channel") + QLatin1Char(':') + query.queryItemValue("command");
        }
        return sent;
    }

    // A stop must never reach the camera before the start it ends: one channel's commands
    // go out in turn, also after a failure. Yet an unanswered start holds the next command
    // back only briefly, not until the transport gives up on it, and is given up then;
    // another channel's commands are not held up at all.
    void ptzCommandsOfAChannelGoInTurn()
    {
        // First case: a start answered 300 ms late; the stop must wait for it, so both the
        // server's order and the answer order are start then stop.
        const QJSValue tagged = ptzTagged();
        const QString ptzPath = QStringLiteral("/api/v1/ptzcontrol");
        TestServerFault slowStart;
        slowStart.delayMs = 300;
        // Only the first ptzcontrol request is delayed; the stop is answered normally.
        slowStart.remainingHits = 1;
        f.server.setFault(ptzPath, slowStart);
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"up"}));
        f.client->ptzControl(1, 101, NetworkManager::Stop, NetworkManager::Up, 5, tagged.call({"stop"}));
        QCOMPARE(ptzAnswers(2), (QStringList{"up:true", "stop:true"}));
        QCOMPARE(ptzCommands(2), (QStringList{"101:up", "101:stop"}));

        f.server.clearRequestLog();
        // Fresh answer list for the next case.
        ptzTagged();
        TestServerFault hungStart;
        // Second case: the start is never answered.
        hungStart.neverAnswer = true;
        hungStart.remainingHits = 1;
        f.server.setFault(ptzPath, hungStart);
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"up"}));
        f.client->ptzControl(1, 101, NetworkManager::Stop, NetworkManager::Up, 5, tagged.call({"stop"}));
        f.client->ptzControl(1, 101, NetworkManager::Left, NetworkManager::Left, 5, tagged.call({"left"}));
        // All three reach the server in order even though the first never gets a reply.
        QCOMPARE(ptzCommands(3), (QStringList{"101:up", "101:stop", "101:left"}));
        // The start is given up as the stop goes out.
        QCOMPARE(ptzAnswers(3), (QStringList{"up:false", "stop:true", "left:true"}));

        f.server.clearRequestLog();
        ptzTagged();
        // Third case: every command fails with 500; the stop still goes out after the failed
        // start.
        f.fault(ptzPath, 500, R"({"code": 500, "msg": "busy"})");
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"up"}));
        f.client->ptzControl(1, 101, NetworkManager::Stop, NetworkManager::Up, 5, tagged.call({"stop"}));
        QCOMPARE(ptzAnswers(2), (QStringList{"up:false", "stop:false"}));
        QCOMPARE(ptzCommands(2), (QStringList{"101:up", "101:stop"}));
        // With faults cleared the same channel works again, so a failure leaves nothing stuck;
        // 'again' is the third entry because the list still holds this case's two failures.
        f.server.clearFaults();
        f.client->ptzControl(1, 101, NetworkManager::Stop, NetworkManager::Up, 5, tagged.call({"again"}));
        QCOMPARE(ptzAnswers(3).value(2), QStringLiteral("again:true"));

        ptzTagged();
        f.server.clearRequestLog();
        // hungStart still holds remainingHits = 1, so only the next request, 101's start, is held.
        f.server.setFault(ptzPath, hungStart);
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"101"}));
        QCOMPARE(ptzCommands(1), QStringList{"101:up"});
        f.client->ptzControl(1, 102, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"102"}));
        // 102's command is answered while 101's is still hung, so the only answer so far is 102's.
        QCOMPARE(ptzAnswers(1), (QStringList{"102:true"}));
    }

    // PTZ calls that the server sits on hold at most one connection per camera, and none
    // that the other calls need.
    void otherCallsGoThroughWhilePtzCallsHang()
    {
        const QJSValue tagged = ptzTagged();
        TestServerFault hang;
        // hang sets no remainingHits, unlike the faults in the previous test.
        hang.neverAnswer = true;
        f.server.setFault(QStringLiteral("/api/v1/ptzcontrol"), hang);
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"up"}));
        f.client->ptzControl(1, 101, NetworkManager::Stop, NetworkManager::Up, 5, tagged.call({"stop"}));
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"again"}));
        f.client->ptzControl(1, 101, NetworkManager::Stop, NetworkManager::Up, 5, tagged.call({"last"}));
        // Each new command on 101 gives up the one before it, so three are answered false and
        // 'last' stays pending.
        QCOMPARE(ptzAnswers(3), (QStringList{"up:false", "stop:false", "again:false"}));
        QCOMPARE(ptzCommands(4), (QStringList{"101:up", "101:stop", "101:up", "101:stop"}));

        // Six cameras more than the transport opens connections to one server.
        for (int channel = 102; channel <= 107; ++channel)
            f.client->ptzControl(1, channel, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"hung"}));
        // 101's four requests plus the five from 102 to 106; 107's has to wait for a connection.
        QVERIFY(f.waitForLog(9).size() >= 9);
        // The device list call must go through while the PTZ calls hold their connections.
        QSignalSpy listed(DeviceManager::instance(), &DeviceManager::deviceListChanged);
        f.client->getDeviceList();
        QVERIFY(listed.wait(kEventWaitMs));
        QCOMPARE(ptzAnswers(0).size(), 3); // every camera's last command is still unanswered

        // The seventh camera's command waits for a connection no longer than the patience:
        // the oldest hung command (101's) is given up for it, well before its time limit.
        QElapsedTimer waited;
        // Times 107's wait; the 20 s bound is what tells giving up the oldest command apart from
        // waiting for its time limit.
        waited.start();
        QVERIFY(waitForEvents([this] { return ptzCommands(0).contains(QStringLiteral("107:up")); }));
        QVERIFY2(waited.elapsed() < 20000, "held until a hung command timed out");
        // The command given up is 101's 'last', the fourth answer.
        QCOMPARE(ptzAnswers(4).value(3), QStringLiteral("last:false"));
    }

    // A camera whose command was just answered holds no connection: its next command
    // going out from that answer makes six calls, not seven, and gives nobody up.
    void aHealthyCameraGivesUpNoHungCommand()
    {
        const QJSValue tagged = ptzTagged();
        TestServerFault hang;
        hang.neverAnswer = true;
        // Only the five starts on 102 to 106 hang; 101's commands are answered.
        hang.remainingHits = 5;
        f.server.setFault(QStringLiteral("/api/v1/ptzcontrol"), hang);
        for (int channel = 102; channel <= 106; ++channel)
            f.client->ptzControl(1, channel, NetworkManager::Up, NetworkManager::Up, 5, tagged.call({"hung"}));
        QCOMPARE(f.waitForLog(5).size(), 5);
        QTest::qWait(1200); // past the patience

        // The stop, asked from the start's answer, waits in the camera's queue behind it
        // and goes out as that answer is handled.
        QQmlEngine::setObjectOwnership(f.client.data(), QQmlEngine::CppOwnership);
        // The start's callback logs 'start:ok' and, from inside that answer, asks for the stop on
        // the same channel with 'stopped' as its callback.
        const QJSValue release = f.engine->evaluate(QStringLiteral(
            "(function(client, stopped) { return function(ok) { order.push('start:' + ok); "
            "client.ptzControl(1, 101, 0, 21, 5, stopped); }; })"));
        f.client->ptzControl(1, 101, NetworkManager::Up, NetworkManager::Up, 5,
                             release.call({f.engine->newQObject(f.client.data()), tagged.call({"stop"})}));
        // Start and stop both succeed, in that order.
        QCOMPARE(ptzAnswers(2), (QStringList{"start:true", "stop:true"}));
        QTest::qWait(200);
        // 200 ms later no 'hung:false' has been added, so none of the five hung starts was given
        // up for the stop.
        QCOMPARE(ptzAnswers(0), (QStringList{"start:true", "stop:true"}));
    }

    void ptzWithoutIdsSendsNothing()
    {
        // Device id -1: the callback has already run, before any wait, with false and an empty
        // message.
        f.client->ptzControl(-1, 7, NetworkManager::Up, NetworkManager::Up, 1, f.recorder->callback());
        QCOMPARE(f.recorder->count(), 1);
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), QString());
        // Waiting 100 ms and then finding no request shows none was queued either.
        QTest::qWait(100);
        QVERIFY(f.server.requestLog().isEmpty());
    }

    void talkUrl()
    {
        // The talk address is built from the host setting and the server's http port under the ws
        // scheme, with device and channel as path segments.
        QCOMPARE(f.client->getTalkUrl(3, 12),
                 QStringLiteral("ws://127.0.0.1:%1/api/v1/ws_talk/3/12").arg(f.server.httpPort()));
        f.settings->setHost(QString());
        QCOMPARE(f.client->getTalkUrl(3, 12), QStringLiteral("ws://:%1/api/v1/ws_talk/3/12").arg(f.server.httpPort()));
    }

    void alarmList()
    {
        // The first callback argument is the total, the second the page; the server holds at least
        // 25 alarms, so page size 10 fills the page.
        f.client->getAlarmList(0, 10, 0, 0, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/alarmlist?pageindex=0&pagesize=10&priority=0&method=0"));
        QVERIFY(f.recorder->argument(0, 0).toInt() >= 25);
        QCOMPARE(f.recorder->argument(0, 1).property(QStringLiteral("length")).toInt(), 10);

        // An optional search text goes last as q, percent-encoded as UTF-8 bytes.
        f.client->getAlarmList(1, 5, 2, 5, f.recorder->callback(), QStringLiteral("东门"));
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/alarmlist?pageindex=1&pagesize=5&priority=2&method=5&q=%E4%B8%9C%E9%97%A8"));

        // A reply with data but no total gives a total of 0 and still hands over the one item.
        f.fault(QStringLiteral("/api/v1/alarmlist"), 200, R"({"data":[{"ID":1}]})");
        f.client->getAlarmList(0, 10, 0, 0, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QCOMPARE(f.recorder->argument(2, 0).toInt(), 0);
        QCOMPARE(f.recorder->argument(2, 1).property(QStringLiteral("length")).toInt(), 1);

        // A server error still calls back, with total 0 and an empty array, unlike the favourite
        // and token calls.
        f.fault(QStringLiteral("/api/v1/alarmlist"), 500, "down");
        f.client->getAlarmList(0, 10, 0, 0, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        QCOMPARE(f.recorder->argument(3, 0).toInt(), 0);
        QVERIFY(f.recorder->argument(3, 1).isArray());
        QCOMPARE(f.recorder->argument(3, 1).property(QStringLiteral("length")).toInt(), 0);
    }

    void deleteAndClearAlarms()
    {
        // The ids go as a JSON array in a multipart form field named alarmids, typed text/plain,
        // sent by POST.
        f.client->deleteAlarm({3, 17, 25}, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        TestServerRequest request = f.server.requestLog().last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/v1/deletealarm"));
        QVERIFY(request.body.contains("Content-Disposition: form-data; name=\"alarmids\""));
        QVERIFY(request.body.contains("Content-Type: text/plain"));
        QVERIFY(request.body.contains("\r\n\r\n[3,17,25]\r\n"));

        // An empty list still sends '[]' and calls back.
        f.client->deleteAlarm({}, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        QVERIFY(f.server.requestLog().last().body.contains("\r\n\r\n[]\r\n"));

        f.client->clearAlarm(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/clearalarm"));
        QCOMPARE(f.recorder->argument(2, 0).toBool(), true);
    }

    void alarmLabels()
    {
        // The label methods return their text directly, with no callback.
        NetworkManager &c = *f.client;
        QCOMPARE(c.getAlarmLevel(0), QStringLiteral("未知警情"));
        QCOMPARE(c.getAlarmLevel(1), QStringLiteral("一级警情"));
        QCOMPARE(c.getAlarmLevel(4), QStringLiteral("四级警情"));
        // Levels outside 1 to 4, here 0 and 5, share one label.
        QCOMPARE(c.getAlarmLevel(5), QStringLiteral("未知警情"));
        QCOMPARE(c.getAlarmMethod(0), QStringLiteral("全部报警"));
        QCOMPARE(c.getAlarmMethod(6), QStringLiteral("设备故障报警"));
        QCOMPARE(c.getAlarmMethod(7), QStringLiteral("其他报警"));
        // Method 7 and the negative -1 share the same fallback label.
        QCOMPARE(c.getAlarmMethod(-1), QStringLiteral("其他报警"));
        QCOMPARE(c.getAlarmType(5, 13), QStringLiteral("图像遮挡报警"));
        QCOMPARE(c.getAlarmType(2, 1), QStringLiteral("视频丢失报警"));
        QCOMPARE(c.getAlarmType(6, 2), QStringLiteral("存储设备风扇故障报警"));
        // Type lookups take a method and a type; pairs with no label, here (1,1), (2,6), (5,14)
        // and (4,101), give an empty string rather than a fallback.
        QCOMPARE(c.getAlarmType(1, 1), QString());
        QCOMPARE(c.getAlarmType(2, 6), QString());
        QCOMPARE(c.getAlarmType(5, 14), QString());
        QCOMPARE(c.getAlarmType(4, 101), QString());
    }

    void recordQueries()
    {
        // recordType 0 is sent as Cloud and 1 as Device, and the period is the year followed by
        // the two-digit month, 2024 and 2 giving 202402.
        f.client->getRecordListForMonth(7, 2024, 2, 0, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/record/querymonthly?id=7&recordType=Cloud&period=202402"));

        const QByteArray days = "\"01010101010101010101010101011\"";
        // The monthly reply is a JSON string with one digit per day: 29 characters for February
        // 2024 become a 29-entry list, day 1 at index 0.
        f.fault(QStringLiteral("/api/v1/record/querymonthly"), 200, days);
        f.client->getRecordListForMonth(7, 2024, 2, 1, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        const QJSValue list = f.recorder->argument(1, 0);
        QCOMPARE(list.property(QStringLiteral("length")).toInt(), 29);
        QCOMPARE(list.property(1).toString(), QStringLiteral("1"));
        QCOMPARE(list.property(0).toString(), QStringLiteral("0"));

        // The day query puts day 9 into the period as 20240209 and adds fixed paging, start=0 and
        // limit=999.
        f.client->getRecordListForDay(7, 2024, 2, 9, 1, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QCOMPARE(f.lastPathAndQuery(),
                 QStringLiteral("/api/v1/record/querydaily?id=7&recordType=Device&period=20240209&start=0&limit=999"));

        // important is written as the text false.
        f.client->setRecordImportant(7, QStringLiteral("20240209080000"), false, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        QCOMPARE(f.lastPathAndQuery(),
                 QStringLiteral("/api/v1/record/setimportant?id=7&period=20240209080000&important=false"));

        f.client->removeRecord(7, QStringLiteral("20240209080000"), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(5));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/record/remove?id=7&period=20240209080000"));
    }

    void dayListOfARealChannel()
    {
        // For channel 101 the day list callback gets an object with a list property.
        f.client->getRecordListForDay(101, 2024, 2, 1, 0, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QVERIFY(f.recorder->argument(0, 0).hasProperty(QStringLiteral("list")));
    }

    void deviceRecordUrlCrossesMidnight()
    {
        // The end time is the start plus the duration in seconds, carried across the date:
        // 23:59:30 on 2024-02-09 plus 60 s gives 20240210000030.
        f.client->getDeviceRecordUrl(101, QStringLiteral("a.mp4"), QStringLiteral("20240209235930"), 60,
                                     f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/devices/record/playback?channel=101&file=a.mp4"
                                                      "&protocol=flv&stime=20240209235930&etime=20240210000030"));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        QVERIFY(!f.recorder->argument(0, 1).toString().isEmpty());
    }

    void badStartTimeAnswersAtOnce()
    {
        // Both start times carry separators the fourteen-digit form lacks; each call answers false
        // at once, as the count of 2 without any wait shows.
        f.client->getDeviceRecordUrl(101, QStringLiteral("a.mp4"), QStringLiteral("2024-02-09 23:59:30"), 60,
                                     f.recorder->callback());
        f.client->getDeviceRecordDownloadUrl(101, QStringLiteral("a.mp4"), QStringLiteral("20240209 235930"), 60,
                                             f.recorder->callback());
        QCOMPARE(f.recorder->count(), 2);
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(1, 0).toBool(), false);
        // The download call's refusal carries a non-empty message.
        QVERIFY(!f.recorder->argument(1, 1).toString().isEmpty());
        QTest::qWait(100);
        QVERIFY(f.server.requestLog().isEmpty());
    }

    void deviceRecordDownloadUrlIsChained()
    {
        f.client->getDeviceRecordDownloadUrl(101, QStringLiteral("a.mp4"), QStringLiteral("20240209235930"), 60,
                                             f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        // One callback after two requests: the download request first, then the stream info query.
        const QList<TestServerRequest> log = f.server.requestLog();
        QCOMPARE(log.size(), 2);
        // The channel, file name and duration go in the path, the start and computed end in the
        // query.
        QCOMPARE(ApiClientFixture::pathAndQuery(log.at(0)),
                 QStringLiteral("/api/v1/record/downloaddevicerecord/101/a.mp4/60?start_time=20240209235930"
                                "&end_time=20240210000030"));
        // The stream info request names streamid devstream-101- followed by the start time.
        QCOMPARE(ApiClientFixture::pathAndQuery(log.at(1)),
                 QStringLiteral("/api/v1/record/downloadrecord/streaminfo?channel=101&streamid=devstream-101-20240209235930"));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        // The callback gets the download path, not a full address.
        QCOMPARE(f.recorder->argument(0, 1).toString(),
                 QStringLiteral("/download/device/101/devstream-101-20240209235930.mp4"));
    }

    void hostileFileNameCannotReshapeTheAddress()
    {
        // A name holding '%', '?' and '#' must stay inside one path segment.
        f.client->getDeviceRecordDownloadUrl(101, QStringLiteral("a%6?x=1#b"), QStringLiteral("20240209235930"), 60,
                                             f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        const TestServerRequest first = f.server.requestLog().first();
        // The server sees those characters inside the path, so the name was encoded rather than
        // read as a query or fragment.
        QCOMPARE(first.path, QStringLiteral("/api/v1/record/downloaddevicerecord/101/a%6?x=1#b/60"));
        // The query holds only the two times; '?x=1' from the name did not reach it.
        QCOMPARE(first.rawQuery, QByteArray("start_time=20240209235930&end_time=20240210000030"));
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestNetworkCalls)
#include "tst_networkcalls.moc"
