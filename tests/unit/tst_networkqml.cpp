#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include "eventwait.h"
#include "clientstartup.h"
#include "devicemanager.h"
#include "residentmemory.h"
#include "settingmanager.h"
#include "talksocket.h"
#include "testserver.h"

namespace {

// QML's Image.Ready and Image.Error.
constexpr int kPictureReady = 1;
constexpr int kPictureError = 3;

// A flat PNG of a few kilobytes that decodes to 8192 x 3200 RGB32 (100 MB, within Qt's
// own bound), made by ffmpeg; empty when that fails.
QByteArray vastPng(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("vast.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"),
                                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("color=c=red:size=8192x3200"), QStringLiteral("-frames:v"),
                                            QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), file});
    if (!ffmpeg.waitForFinished(kEventWaitMs) || ffmpeg.exitCode() != 0)
        return {};
    QFile png(file);
    return png.open(QIODevice::ReadOnly) ? png.readAll() : QByteArray();
}

} // namespace

// The pages' view of the API client: the real registrations and context properties, and
// the limits on what the engine and the talk-back socket take from a server.
class TestNetworkQml : public QObject
{
    Q_OBJECT

private:
    TestServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        Settings *settings = SettingManager::instance()->settings();
        settings->setHost(m_server.host());
        settings->setPort(QString::number(m_server.httpPort()));
        ClientStartup::registerQmlTypes();
    }

    void loginThenDeviceListFromQml()
    {
        QQmlEngine engine;
        ClientStartup::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import an.network 1.0
            QtObject {
                property bool loggedIn: false
                property string failure: ""
                property int devices: deviceManager.deviceList.length
                property int stopCommand: NetworkManager.Stop
                property int upCommand: NetworkManager.Up
                property string title: networkManager.otherConfig.title
                function start(user, password) {
                    networkManager.login(user, password, "", function(ok, text) {
                        loggedIn = ok
                        failure = text
                        if (ok)
                            networkManager.getDeviceList()
                    })
                }
            })",
                          QUrl());
        QScopedPointer<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        QCOMPARE(page->property("stopCommand").toInt(), 0);
        QCOMPARE(page->property("upCommand").toInt(), 21);
        QCOMPARE(page->property("title").toString(), QStringLiteral("ZelkaVSS客户端"));

        QMetaObject::invokeMethod(page.data(), "start", Q_ARG(QVariant, m_server.userName()),
                                  Q_ARG(QVariant, m_server.password()));
        QTRY_VERIFY2_WITH_TIMEOUT(page->property("loggedIn").toBool(), qPrintable(page->property("failure").toString()), kEventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("devices").toInt() > 0, kEventWaitMs);
        QCOMPARE(page->property("devices").toInt(), DeviceManager::instance()->deviceList().size());
    }

    // Pictures the pages load (adverts, the captcha) go through the engine's own network
    // managers, which the client's preparation limits: one that never ends fails without
    // filling the memory, one that would decode past the allocation limit fails, and an
    // ordinary one loads.
    void picturesThroughTheEngineAreLimited()
    {
        QTemporaryDir dir;
        const QByteArray vast = vastPng(dir);
        QVERIFY(!vast.isEmpty());
        TestServerFault endless;
        endless.endless = true;
        m_server.setFault(QStringLiteral("/media/advert/endless.jpg"), endless);
        m_server.setFault(QStringLiteral("/media/advert/endless.gif"), endless);
        TestServerFault vastAnswer;
        vastAnswer.status = 200;
        vastAnswer.body = vast;
        vastAnswer.contentType = "image/png";
        m_server.setFault(QStringLiteral("/media/advert/vast.png"), vastAnswer);

        QQmlEngine engine;
        ClientStartup::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            Item {
                required property string base
                readonly property int plain: plain.status
                readonly property int endless: endless.status
                readonly property int endlessAnimation: endlessAnimation.status
                readonly property int vast: vast.status
                Image { id: plain; source: base + "/media/advert/1.jpg" }
                Image { id: endless; source: base + "/media/advert/endless.jpg" }
                AnimatedImage { id: endlessAnimation; source: base + "/media/advert/endless.gif" }
                Image { id: vast; source: base + "/media/advert/vast.png" }
            })",
                          QUrl());
        const QString base = QStringLiteral("http://%1:%2").arg(m_server.host()).arg(m_server.httpPort());
        QScopedPointer<QObject> page(component.createWithInitialProperties({{QStringLiteral("base"), base}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        const auto status = [&page](const char *name) { return page->property(name).toInt(); };
        // Each endless body holds up to the limit (32 MB) before it ends; the rest is the
        // engine's loading and the allocator's slack. Unlimited, the bodies pass this
        // within a second.
        const BoundedWait ended = waitWithinMemory(
            [&] { return status("endless") == kPictureError && status("endlessAnimation") == kPictureError; },
            256 * 1024 * 1024);
        QVERIFY2(ended.done, qPrintable(QStringLiteral("pictures %1 and %2, %3 MB more").arg(status("endless"))
                                            .arg(status("endlessAnimation")).arg(ended.grownBy >> 20)));
        QTRY_COMPARE_WITH_TIMEOUT(status("plain"), kPictureReady, kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status("vast"), kPictureError, kEventWaitMs);
    }

    // A talk-back peer that sends more than a short note is closed by the client with
    // "message too big" (1009), in one frame past the frame limit or in small frames past
    // the message limit; the socket opens again when asked.
    void talkSocketClosesAPeerThatSendsTooMuch_data()
    {
        QTest::addColumn<int>("frameBytes");
        QTest::addColumn<int>("messageBytes");
        QTest::newRow("one large frame") << 128 * 1024 << 128 * 1024;
        QTest::newRow("many small frames") << 32 * 1024 << 2 * 1024 * 1024;
    }

    void talkSocketClosesAPeerThatSendsTooMuch()
    {
        QFETCH(int, frameBytes);
        QFETCH(int, messageBytes);
        QWebSocketServer peer(QStringLiteral("talk"), QWebSocketServer::NonSecureMode);
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        QQmlEngine engine;
        ClientStartup::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport an.network 1.0\nTalkSocket { active: true }\n", QUrl());
        QScopedPointer<QObject> socket(component.createWithInitialProperties(
            {{QStringLiteral("url"), QStringLiteral("ws://127.0.0.1:%1/api/v1/ws_talk/1/101").arg(peer.serverPort())}}));
        QVERIFY2(socket, qPrintable(component.errorString()));
        const auto status = [&socket] { return socket->property("status").toInt(); };
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingConnections(), kEventWaitMs);
        QScopedPointer<QWebSocket> far(peer.nextPendingConnection());
        QTRY_COMPARE_WITH_TIMEOUT(status(), int(TalkSocket::Open), kEventWaitMs);

        // A note of the largest frame taken is read and dropped (the ping behind it is
        // answered, so the bounded read-ahead still holds a whole frame): still open, and the
        // client's chunks arrive.
        QSignalSpy pong(far.data(), &QWebSocket::pong);
        QSignalSpy received(far.data(), &QWebSocket::binaryMessageReceived);
        far->sendTextMessage(QStringLiteral("ok"));
        far->sendBinaryMessage(QByteArray(int(TalkSocket::kMaxIncomingFrameBytes), 'n'));
        far->ping();
        QTRY_COMPARE_WITH_TIMEOUT(pong.count(), 1, kEventWaitMs);
        QCOMPARE(status(), int(TalkSocket::Open));
        qint64 sent = 0;
        QVERIFY(QMetaObject::invokeMethod(socket.data(), "sendBinaryMessage", Q_RETURN_ARG(qint64, sent),
                                          Q_ARG(QByteArray, QByteArray("chunk"))));
        QVERIFY(sent > 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kEventWaitMs);

        QSignalSpy gone(far.data(), &QWebSocket::disconnected);
        far->setOutgoingFrameSize(quint64(frameBytes));
        // The client's own word that it closed with 1009: the far side, still sending, may
        // see the connection drop before it reads the close frame.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^talk-back: the peer sent more than 64 KB in one frame or 1024 KB in one message \\(.*\\); the socket is closed$")));
        far->sendBinaryMessage(QByteArray(messageBytes, 'x'));
        QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status(), int(TalkSocket::Closed), kEventWaitMs);

        socket->setProperty("active", false);
        socket->setProperty("active", true);
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingConnections(), kEventWaitMs);
        QScopedPointer<QWebSocket> again(peer.nextPendingConnection());
        QTRY_COMPARE_WITH_TIMEOUT(status(), int(TalkSocket::Open), kEventWaitMs);
    }

    void networkManagerIsNotCreatable()
    {
        QQmlEngine engine;
        ClientStartup::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport an.network 1.0\nNetworkManager {}\n", QUrl());
        QVERIFY(component.isError());
        QVERIFY2(component.errorString().contains(QStringLiteral("Can't created: NetworkManager")),
                 qPrintable(component.errorString()));
    }
};

QTEST_MAIN(TestNetworkQml)
#include "tst_networkqml.moc"
