#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "eventwait.h"
#include "rtspdelayprobe.h"
#include "testserver.h"

// A server that answers the first bytes of each connection after a fixed delay.
class DelayedRtspServer : public QTcpServer
{
public:
    explicit DelayedRtspServer(int replyDelayMs)
        : m_replyDelayMs(replyDelayMs)
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                    received += socket->readAll();
                    if (m_replyDelayMs >= 0)
                        QTimer::singleShot(m_replyDelayMs, socket,
                                           [socket]() { socket->write("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n"); });
                });
            }
        });
    }

    QByteArray received;

private:
    int m_replyDelayMs;
};

class TestRtspDelayProbe : public QObject
{
    Q_OBJECT

private slots:
    void targets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("probeUrl");
        QTest::newRow("credentials, port, path")
            << "rtsp://admin:s3cret@192.168.1.10:8554/live/ch1" << "192.168.1.10" << 8554
            << "rtsp://192.168.1.10:8554/live/ch1";
        QTest::newRow("no port") << "rtsp://10.0.0.2/stream" << "10.0.0.2" << 554 << "rtsp://10.0.0.2/stream";
        QTest::newRow("port not a number") << "rtsp://10.0.0.2:abc/s" << "10.0.0.2" << 0 << "rtsp://10.0.0.2:abc/s";
        QTest::newRow("@ in the password") << "rtsp://u:p@ss@10.0.0.3:554/x" << "10.0.0.3" << 554 << "rtsp://10.0.0.3:554/x";
        QTest::newRow("not rtsp") << "http://10.0.0.2:80/live.flv" << "" << 554 << "http://10.0.0.2:80/live.flv";
        QTest::newRow("upper-case scheme") << "RTSP://10.0.0.2/s" << "" << 554 << "RTSP://10.0.0.2/s";
    }

    void targets()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, probeUrl);
        const RtspDelayProbe::Target target = RtspDelayProbe::targetOf(url);
        QCOMPARE(target.host, host);
        QCOMPARE(int(target.port), port);
        QCOMPARE(target.probeUrl, probeUrl);
    }

    void halfTheTimeToTheFirstReply()
    {
        DelayedRtspServer server(80);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        RtspDelayProbe probe;
        probe.setUrl(QStringLiteral("rtsp://user:pw@127.0.0.1:%1/live/cam").arg(server.serverPort()));
        QSignalSpy measured(&probe, &RtspDelayProbe::delayMeasured);
        probe.probe();
        QCOMPARE(measured.count(), 1); // not connected yet: "no answer" first
        QCOMPARE(measured.at(0).at(0).toInt(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(measured.count(), 2, kEventWaitMs);
        const int delay = measured.at(1).at(0).toInt();
        QVERIFY2(delay >= 40 && delay < 150, qPrintable(QString::number(delay)));
        QCOMPARE(server.received, QByteArray("OPTIONS rtsp://127.0.0.1:%1/live/cam RTSP/1.0\r\nCSeq: 1\r\n"
                                             "User-Agent: Zelka\r\n\r\n")
                                      .replace("%1", QByteArray::number(server.serverPort())));
    }

    void connectedProbeMeasuresWithoutNoAnswerFirst()
    {
        DelayedRtspServer server(0);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        RtspDelayProbe probe;
        probe.setUrl(QStringLiteral("rtsp://127.0.0.1:%1/a").arg(server.serverPort()));
        QSignalSpy measured(&probe, &RtspDelayProbe::delayMeasured);
        probe.probe();
        QTRY_COMPARE_WITH_TIMEOUT(measured.count(), 2, kEventWaitMs);
        probe.probe(); // still connected from the last tick
        QTRY_COMPARE_WITH_TIMEOUT(measured.count(), 3, kEventWaitMs);
        QVERIFY(measured.at(2).at(0).toInt() < 3000);
    }

    void silentOrMissingServers()
    {
        DelayedRtspServer silent(-1);
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        RtspDelayProbe probe;
        probe.setUrl(QStringLiteral("rtsp://127.0.0.1:%1/a").arg(silent.serverPort()));
        QSignalSpy measured(&probe, &RtspDelayProbe::delayMeasured);
        probe.probe();
        QTest::qWait(200);
        QCOMPARE(measured.count(), 1); // a standing connection without a reply reports nothing
        QCOMPARE(probe.delay(), 3000);

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        probe.setUrl(QStringLiteral("rtsp://127.0.0.1:%1/a").arg(port));
        probe.probe();
        QTest::qWait(100);
        probe.probe();
        QCOMPARE(probe.delay(), 3000);

        RtspDelayProbe idle;
        QSignalSpy none(&idle, &RtspDelayProbe::delayMeasured);
        idle.probe(); // no URL: nothing at all
        QCOMPARE(none.count(), 0);
    }

    void probesTheLocalRtspServer()
    {
        TestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        RtspDelayProbe probe;
        probe.setUrl(QStringLiteral("rtsp://127.0.0.1:%1/live/h264").arg(server.rtspPort()));
        QSignalSpy measured(&probe, &RtspDelayProbe::delayMeasured);
        probe.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(probe.delay() < 3000, kEventWaitMs);
        QVERIFY(probe.delay() >= 0);
    }

    void pausedProbeStaysSilentAndProbesAtOnceWhenTakenUp()
    {
        DelayedRtspServer server(0);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        RtspDelayProbe probe;
        probe.setPaused(true); // before the start: nothing to pause, and no harm
        probe.setUrl(QStringLiteral("rtsp://127.0.0.1:%1/a").arg(server.serverPort()));
        QSignalSpy measured(&probe, &RtspDelayProbe::delayMeasured);
        probe.start(50);
        QTRY_VERIFY_WITH_TIMEOUT(measured.count() >= 2, kEventWaitMs);
        probe.setPaused(true);
        const int whilePaused = measured.count();
        QTest::qWait(300);
        QCOMPARE(measured.count(), whilePaused);
        // Taken up with a long interval: the figure comes from the probe made at once.
        probe.start(60 * 60 * 1000);
        probe.setPaused(true);
        probe.setPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(measured.count() > whilePaused + 1, kEventWaitMs);
        QVERIFY(probe.delay() < 3000);
    }
};

QTEST_GUILESS_MAIN(TestRtspDelayProbe)
#include "tst_rtspdelayprobe.moc"
