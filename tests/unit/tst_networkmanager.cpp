#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "eventwait.h"
#include "channelinfo.h"
#include "deviceinfo.h"
#include "devicemanager.h"
#include "downloadfailure.h"
#include "httpmanager.h"
#include "limitedaccessmanager.h"
#include "limitedaccessmanagerfactory.h"
#include "networkmanager.h"
#include "replylimits.h"
#include "settings.h"
#include "apiclientfixture.h"
#include "logcapture.h"
#include "serveraddress.h"
#include "testserver.h"

namespace {

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

class TestNetworkManager : public QObject
{
    Q_OBJECT

private:
    // How the hung pictures hang on the server.
    enum class Hang { ClosedInHead, SilentAfterHead, Held };

    ApiClientFixture f;
    TestServer &m_server = f.server;

private slots:
    void initTestCase() { QVERIFY2(f.startServer(), qPrintable(m_server.errorString())); }
    void init() { f.setUp(); }

    void cleanup()
    {
        f.tearDown();
        DeviceManager::instance()->cleanupDeviceList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loginQueryIsEncodedAndHashed_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("captcha");
        QTest::addColumn<QString>("expected");
        const QString prefix = QStringLiteral("/api/v1/login?username=");
        QTest::newRow("plain") << QStringLiteral("admin") << QStringLiteral("abc") << QStringLiteral("8k3m")
                               << prefix + "admin&password=" + md5Hex("abc") + "&captcha=8k3m";
        QTest::newRow("empty captcha") << QStringLiteral("admin") << QStringLiteral("abc") << QString()
                                       << prefix + "admin&password=" + md5Hex("abc") + "&captcha=";
        QTest::newRow("outside latin-1") << QStringLiteral("admin") << QStringLiteral("密码x") << QString()
                                         << prefix + "admin&password=" + md5Hex("??x") + "&captcha=";
        QTest::newRow("reserved characters") << QStringLiteral("op#1&b+c=d") << QStringLiteral("abc") << QString()
                                             << prefix + "op%231%26b%2Bc%3Dd&password=" + md5Hex("abc") + "&captcha=";
    }

    void loginQueryIsEncodedAndHashed()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, captcha);
        QFETCH(QString, expected);
        f.client->login(user, password, captcha, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), expected);
        QVERIFY(m_server.requestLog().last().header("token").isEmpty());
    }

    void loginRefusalTextAndTokens()
    {
        f.fault(QStringLiteral("/api/v1/login"), 401, "用户名或密码错误");
        f.client->login(QStringLiteral("admin"), QStringLiteral("bad"), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), QStringLiteral("用户名或密码错误"));

        f.fault(QStringLiteral("/api/v1/login"), 500, "");
        f.client->login(QStringLiteral("admin"), QStringLiteral("bad"), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.recorder->argument(1, 0).toBool(), false);
        QVERIFY(!f.recorder->argument(1, 1).toString().isEmpty());

        m_server.clearFaults();
        f.client->login(m_server.userName(), m_server.password(), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QCOMPARE(f.recorder->argument(2, 0).toBool(), true);
        QCOMPARE(f.client->httpManager()->token(), m_server.token());

        f.fault(QStringLiteral("/api/v1/login"), 200, R"({"ZelkaVSS":{"Body":{"Token":"second"}}})");
        f.client->login(QStringLiteral("a"), QStringLiteral("b"), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        QCOMPARE(f.client->httpManager()->token(), QStringLiteral("second"));

    }

    // Status 200 is no login without a token: the reply's text (or ours) as for any refusal,
    // and the token of the last real login stays.
    void loginWithoutTokenIsRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        const QByteArray page = "<html><body>系统维护中</body></html>";
        QTest::newRow("html page") << page << QByteArray("text/html") << QString::fromUtf8(page);
        const QByteArray noToken = R"({"ZelkaVSS":{"Body":{}}})";
        QTest::newRow("json without token") << noToken << QByteArray("application/json") << QString::fromUtf8(noToken);
        const QByteArray emptyToken = R"({"ZelkaVSS":{"Body":{"Token":""}}})";
        QTest::newRow("empty token") << emptyToken << QByteArray("application/json") << QString::fromUtf8(emptyToken);
        QTest::newRow("empty body") << QByteArray() << QByteArray("application/json")
                                    << QStringLiteral("登录失败：服务器未返回令牌.");
        // A token that cannot be a header value is none.
        for (const char *token : {" ", "\\t \\n", "ab\\r\\nX-Injected: 1"}) // JSON escapes
            QTest::newRow(token) << QByteArray("{\"ZelkaVSS\":{\"Body\":{\"Token\":\"") + token + "\"}}}"
                                 << QByteArray("application/json") << QStringLiteral("登录失败：服务器返回的令牌无效.");
    }

    void loginWithoutTokenIsRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        f.client->httpManager()->setToken(QStringLiteral("earlier"));
        TestServerFault fault;
        fault.status = 200;
        fault.body = body;
        fault.contentType = contentType;
        m_server.setFault(QStringLiteral("/api/v1/login"), fault);
        LogCapture log;
        f.client->login(QStringLiteral("admni"), QStringLiteral("bad"), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), expected);
        QCOMPARE(f.client->httpManager()->token(), QStringLiteral("earlier"));
        QVERIFY(!log.contains(QStringLiteral("X-Injected"))); // a refused token is masked too
    }

    void tokenNeverLogged()
    {
        LogCapture log;
        f.client->login(m_server.userName(), m_server.password(), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        const QStringList lines = log.lines();
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines)
            QVERIFY2(!line.contains(m_server.token()), qPrintable(line));
    }

    // An HTTP error without a body leaves only the network layer's text, which names the
    // whole address: what reaches the log and the pages must not carry the credentials.
    void failureTextsHideCredentials()
    {
        QTemporaryDir downloads;
        f.settings->setRecordPath(downloads.path());
        const QString passwordDigest = md5Hex("pass word");
        // Blanks come back decoded in the network layer's text, "%20" in the request.
        const QString playToken = QStringLiteral("play tok-7f3a&1");
        const QString cameraPassword = QStringLiteral("cam pw-9c");
        const QString fileToken = QStringLiteral("file-tok");
        const QString alarmPassword = QStringLiteral("alarm-pw");
        const QStringList secrets = {passwordDigest, QStringLiteral("tok-7f3a"), QStringLiteral("pw-9c"),
                                     fileToken, alarmPassword};
        for (const char *path : {"/api/v1/login", "/api/v1/devices/channelstream", "/download/device/101/x.mp4",
                                 "/download/alarm/1.mp4"})
            f.fault(QString::fromLatin1(path), 500, QByteArray());

        LogCapture log;
        f.client->login(QStringLiteral("admin"), QStringLiteral("pass word"), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        f.client->getChannelStream(1, 101, playToken, f.recorder->callback());
        f.client->keepaliveChannleStream(1, 101, playToken, QStringLiteral("/api/v1/devices/channelstream"));
        // An address with a user is refused, and the refusal hides the password too.
        f.client->keepaliveChannleStream(1, 101, playToken,
                                         QStringLiteral("http://cam:%1@%2:%3/api/v1/devices/channelstream")
                                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(cameraPassword)),
                                                  m_server.host(), QString::number(m_server.httpPort())));
        f.client->downloadDeviceRecord(QStringLiteral("/download/device/101/x.mp4?Token=") + fileToken,
                                       QStringLiteral("x"), 101, QStringLiteral("20240201080000"), QJSValue(),
                                       f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        f.client->downAlarmRecord(QStringLiteral("/download/alarm/1.mp4?password=") + alarmPassword,
                                  QStringLiteral("a"), 1, QStringLiteral("20240201080000"), QJSValue(),
                                  f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QVERIFY(waitForEvents(
            [&log]() {
                return log.contains(QStringLiteral("getChannelStream error"))
                    && log.contains(QStringLiteral("keepaliveChannleStream error"))
                    && log.contains(QStringLiteral("keepaliveChannleStream refused"));
            }));
        QCOMPARE(f.recorder->count(), 3); // a failed stream call stays silent

        // The texts still say what failed and where, with the values masked.
        const QString loginText = f.recorder->argument(0, 1).toString();
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QVERIFY2(loginText.contains(QStringLiteral("username=admin&password=***&captcha=")), qPrintable(loginText));
        const QString downloadText = f.recorder->argument(1, 1).toString();
        QCOMPARE(f.recorder->argument(1, 0).toBool(), false);
        QCOMPARE(downloadText, DownloadFailure::noFile()); // the client's words, no address at all
        QVERIFY(log.contains(QStringLiteral("http://***@")));
        QVERIFY(log.contains(QStringLiteral("&token=***&type=keepalive")));

        const QStringList texts = log.lines() << loginText << downloadText;
        for (const QString &text : texts) {
            for (const QString &secret : secrets)
                QVERIFY2(!text.contains(secret), qPrintable(secret + QStringLiteral(" in: ") + text));
        }
        for (const char *words : {"login error", "downloadDeviceRecord error", "downAlarmRecord error"})
            QVERIFY2(log.contains(QString::fromLatin1(words)), words);
    }

    void sessionCallsPathsAndEnvelopes()
    {
        QVERIFY(f.logIn());
        f.client->getUserInfo(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/getuserinfo"));
        QCOMPARE(m_server.requestLog().last().header("token"), m_server.token().toLatin1());
        QCOMPARE(f.recorder->argument(0, 0).property(QStringLiteral("name")).toString(), QStringLiteral("admin"));

        f.client->getAdertisingList(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/advertisinglist"));
        QVERIFY(f.recorder->argument(1, 0).isArray());
        QVERIFY(f.recorder->argument(1, 0).property(QStringLiteral("length")).toInt() > 0);

        f.client->getServerState(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/state/top"));
        QVERIFY(f.recorder->argument(2, 0).property(QStringLiteral("cpuData")).isArray());

        f.client->logout(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        const TestServerRequest logout = m_server.requestLog().last();
        QCOMPARE(logout.method, QByteArray("POST"));
        QCOMPARE(logout.path, QStringLiteral("/api/v1/logout"));
        QCOMPARE(logout.header("content-length"), QByteArray("0"));
        QCOMPARE(f.recorder->argument(3, 0).toBool(), true);
    }

    void nonJsonSuccessGivesEmptyValues()
    {
        QVERIFY(f.logIn());
        f.fault(QStringLiteral("/api/v1/getuserinfo"), 0, QByteArray(), true);
        f.fault(QStringLiteral("/api/v1/advertisinglist"), 0, QByteArray(), true);
        f.fault(QStringLiteral("/api/v1/state/top"), 200, "[1,2,3]");
        f.client->getUserInfo(f.recorder->callback());
        f.client->getAdertisingList(f.recorder->callback());
        f.client->getServerState(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(3));
        for (int i = 0; i < 3; ++i) {
            const QJSValue value = f.recorder->argument(i, 0);
            QVERIFY(value.isObject());
            const bool empty = value.isArray() ? value.property(QStringLiteral("length")).toInt() == 0
                                               : QJsonDocument::fromVariant(value.toVariant()).object().isEmpty();
            QVERIFY2(empty, qPrintable(value.toString()));
        }
    }

    void failuresCallNothingForDataAndModelCalls()
    {
        QVERIFY(f.logIn());
        f.fault(QStringLiteral("/api/v1/getuserinfo"), 500, "broken");
        f.client->getUserInfo(f.recorder->callback());
        f.waitForLog(1);
        QTest::qWait(200);
        QCOMPARE(f.recorder->count(), 0);
    }

    // The login window shows once both of its start answers have come or failed: each ends
    // in exactly one call, the callback (no arguments for the configuration, whose record
    // is filled by then) or `failed`.
    void otherConfigFillsResetsAndCallsBack()
    {
        const QJSValue failed = f.engine->evaluate(QStringLiteral("(function() { calls.push(['failed']); })"));
        OtherConfig *config = f.client->otherConfig();
        QCOMPARE(config->title(), QStringLiteral("ZelkaVSS客户端"));
        f.client->getOtherConfig(f.recorder->callback(), failed);
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(config->title(), QStringLiteral("Zelka视频监控平台(测试)"));
        QCOMPARE(f.recorder->call(0).property(QStringLiteral("length")).toInt(), 0);
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/getotherconfig"));
        QVERIFY(config->demo());
        QCOMPARE(config->mapZoom(), 15);

        f.fault(QStringLiteral("/api/v1/getotherconfig"), 0, QByteArray(), true);
        f.client->getOtherConfig(f.recorder->callback(), failed);
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.recorder->call(1).property(QStringLiteral("length")).toInt(), 0);
        QCOMPARE(config->mapZoom(), 0);
        QCOMPARE(config->title(), QStringLiteral("ZelkaVSS客户端"));
        QVERIFY(!config->demo());

        f.fault(QStringLiteral("/api/v1/getotherconfig"), 500, "broken");
        f.fault(QStringLiteral("/api/v1/advertisinglist"), 500, "broken");
        f.client->getOtherConfig(f.recorder->callback(), failed);
        f.client->getAdertisingList(f.recorder->callback(), failed);
        QVERIFY(f.recorder->waitFor(4));
        for (int i : {2, 3})
            QCOMPARE(f.recorder->argument(i, 0).toString(), QStringLiteral("failed"));
        f.waitForLog(4);
        QTest::qWait(200);
        QCOMPARE(f.recorder->count(), 4);
    }

    void serverInfoFills()
    {
        QVERIFY(f.logIn());
        f.client->getServerInfo();
        QTRY_COMPARE_WITH_TIMEOUT(f.client->serverInfo()->activeOnline(), 5, kEventWaitMs);
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/getserverinfo"));
    }

    // What the server sends is resolved against its own address as a URL: whatever names
    // another scheme, host or port, or a user, is refused with one log line that names the
    // operation and hides the secrets; paths keep their encoding, query and fragment.
    void serverPathsResolveOnTheServerOnly_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString own = QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("user-info trick") << "@127.0.0.2:8080/x" << QString();
        QTest::newRow("network path") << "//127.0.0.2/x" << QString();
        QTest::newRow("network path, own host") << "//127.0.0.1:8080/x" << own + "/x";
        QTest::newRow("another host") << "http://127.0.0.2:8080/x" << QString();
        QTest::newRow("own host as user") << "http://127.0.0.1:8080@127.0.0.2/x" << QString();
        QTest::newRow("user on own host") << "http://user@127.0.0.1:8080/x" << QString();
        QTest::newRow("password on own host") << "http://user:pw-5e@127.0.0.1:8080/x" << QString();
        QTest::newRow("another port") << "http://127.0.0.1:8081/x" << QString();
        QTest::newRow("default port") << "http://127.0.0.1/x" << QString();
        QTest::newRow("https on own host") << "https://127.0.0.1:8080/x" << QString();
        QTest::newRow("scheme without host") << "http:/x" << QString();
        QTest::newRow("file") << "file:///etc/passwd" << QString();
        QTest::newRow("file with http fragment") << "file:///tmp/x#http" << QString();
        QTest::newRow("javascript") << "javascript:alert(1)" << QString();
        QTest::newRow("data") << "data:text/html,<b>x</b>" << QString();
        QTest::newRow("leading blank") << " http://127.0.0.2/x" << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("absolute path") << "/snap/101.h264" << own + "/snap/101.h264";
        QTest::newRow("relative path") << "vod/a.mp4" << own + "/vod/a.mp4";
        QTest::newRow("dots stay on the server") << "/a/../../etc/passwd" << own + "/etc/passwd";
        QTest::newRow("blank and CJK") << "/录像/a b.mp4" << own + "/%E5%BD%95%E5%83%8F/a%20b.mp4";
        QTest::newRow("encoded already") << "/%E5%BD%95%E5%83%8F/a%20b.mp4" << own + "/%E5%BD%95%E5%83%8F/a%20b.mp4";
        QTest::newRow("encoded at sign") << "/a%40127.0.0.2/x" << own + "/a%40127.0.0.2/x";
        QTest::newRow("stray percent") << "/100%/x" << own + "/100%25/x";
        QTest::newRow("query and fragment") << "/x?a=1&b=%26&c=d e#f" << own + "/x?a=1&b=%26&c=d%20e#f";
        QTest::newRow("own address") << own + "/y" << own + "/y";
        QTest::newRow("own address, other case") << "HTTP://127.0.0.1:8080/Z" << own + "/Z";
    }

    void serverPathsResolveOnTheServerOnly()
    {
        QFETCH(QString, sent);
        QFETCH(QString, expected);
        const ServerAddress server(QStringLiteral("127.0.0.1"), QStringLiteral("8080"));
        LogCapture log;
        const QUrl resolved = server.resolve(sent, "probeCall");
        QCOMPARE(resolved.toString(QUrl::FullyEncoded), expected);
        const QStringList lines = log.lines();
        if (!expected.isEmpty()) {
            QVERIFY(server.owns(resolved));
            // The same path whichever way the server spelt it.
            QCOMPARE(resolved.path(), QUrl(expected).path());
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
            return;
        }
        if (sent.isEmpty()) {
            QVERIFY(lines.isEmpty());
            return;
        }
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("probeCall refused")), qPrintable(lines.first()));
        QVERIFY2(!lines.first().contains(QStringLiteral("pw-5e")), qPrintable(lines.first()));
    }

    // The server's own address takes its host in any letter case and its scheme's port; a
    // configuration that names no server refuses everything; the pages' door is the same.
    void serverAddressAsConfigured()
    {
        const ServerAddress named(QStringLiteral("Cams.Example"), QStringLiteral("80"));
        QCOMPARE(named.resolve(QStringLiteral("http://cams.example/x"), "t").toString(),
                 QStringLiteral("http://cams.example/x"));
        QVERIFY(named.resolve(QStringLiteral("http://cams.example:8080/x"), nullptr).isEmpty());
        for (const QString &port : {QStringLiteral("0"), QStringLiteral("http"), QStringLiteral("70000"), QString()}) {
            const ServerAddress broken(QStringLiteral("127.0.0.1"), port);
            QVERIFY2(broken.resolve(QStringLiteral("/x"), nullptr).isEmpty(), qPrintable(port));
        }
        QVERIFY(ServerAddress(QString(), QStringLiteral("80")).resolve(QStringLiteral("/x"), nullptr).isEmpty());
        const ServerAddress secure(QStringLiteral("127.0.0.1"), QStringLiteral("8080"), QStringLiteral("https"));
        QCOMPARE(secure.resolve(QStringLiteral("/"), "t").toString(), QStringLiteral("https://127.0.0.1:8080/"));
        QVERIFY(secure.resolve(QStringLiteral("http://127.0.0.1:8080/"), nullptr).isEmpty());

        const QString root = QStringLiteral("http://%1:%2").arg(m_server.host()).arg(m_server.httpPort());
        QCOMPARE(f.client->serverUrl(QStringLiteral("/vod/录像 1.mp4"), QStringLiteral("t")),
                 root + QStringLiteral("/vod/%E5%BD%95%E5%83%8F%201.mp4"));
        QCOMPARE(f.client->serverUrl(QStringLiteral("@127.0.0.2:1/x"), QStringLiteral("t")), QString());
        QCOMPARE(f.client->serverUrl(QStringLiteral("/"), QStringLiteral("t"), QStringLiteral("https")),
                 QStringLiteral("https://%1:%2/").arg(m_server.host()).arg(m_server.httpPort()));
    }

    void unusablePortFailsWithoutARequest_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("text") << "http";
        QTest::newRow("empty") << "";
        QTest::newRow("too large") << "70000";
    }

    void unusablePortFailsWithoutARequest()
    {
        QFETCH(QString, port);
        f.settings->setPort(port);
        f.client->login(QStringLiteral("a"), QStringLiteral("b"), QString(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QVERIFY(!f.recorder->argument(0, 1).toString().isEmpty());
        QVERIFY(m_server.requestLog().isEmpty());
    }

    void callsWithoutOrWithBadCallbacksStillSend()
    {
        QVERIFY(f.logIn());
        f.client->getUserInfo();
        f.client->getUserInfo(QJSValue(42));
        f.client->getUserInfo(QJSValue(QStringLiteral("not a function")));
        QCOMPARE(f.waitForLog(3).size(), 3);
    }

    void channelQueries_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("online");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("/api/v1/channels?");
        QTest::newRow("all online") << -1 << 1 << QString() << base + "start=0&limit=20&getdevinfo=true&online=true";
        QTest::newRow("offline") << 3 << 2 << QString() << base + "device=3&start=0&limit=20&getdevinfo=true&online=false";
        QTest::newRow("search") << 5 << 0 << QStringLiteral("gate") << base + "device=5&start=0&limit=20&getdevinfo=true&q=gate";
        QTest::newRow("minus two") << -2 << 7 << QString() << base + "device=-2&start=0&limit=20&getdevinfo=true";
        QTest::newRow("chinese search") << -1 << 0 << QStringLiteral("大门")
                                        << base + "start=0&limit=20&getdevinfo=true&q=%E5%A4%A7%E9%97%A8";
    }

    void channelQueries()
    {
        QFETCH(int, device);
        QFETCH(int, online);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        QVERIFY(f.logIn());
        f.client->getChannelList(device, 0, 20, online, f.recorder->callback(), search);
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), expected);
        QVERIFY(f.recorder->argument(0, 0).hasProperty(QStringLiteral("Channels")));
    }

    void channelListById()
    {
        QVERIFY(f.logIn());
        f.client->getChannelInfoList({3, 7, 12}, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v2/channels?channels=3,7,12"));
        QVERIFY(f.recorder->argument(0, 0).isArray());
        f.client->getChannelInfoList({}, f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v2/channels?channels="));
    }

    void deviceTreeFills()
    {
        QVERIFY(f.logIn());
        DeviceManager *devices = DeviceManager::instance();
        QSignalSpy published(devices, &DeviceManager::deviceListChanged);
        f.client->getDeviceList();
        QTRY_COMPARE_WITH_TIMEOUT(published.count(), 1, kEventWaitMs);
        QCOMPARE(m_server.requestLog().first().path + QLatin1Char('?')
                     + QString::fromUtf8(m_server.requestLog().first().rawQuery),
                 QStringLiteral("/api/v1/devices?start=0&limit=9999"));
        const QList<DeviceInfo *> list = devices->deviceList();
        QVERIFY(list.size() >= 2);
        // Every device gets its channels; channels with Parental 1 ask for sub-channels.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(list.begin(), list.end(), [](DeviceInfo *d) {
                                     return !d->channelList().isEmpty() || d->channelNums() == 0;
                                 }),
                                 10000);
        int parental = 0;
        for (DeviceInfo *device : list)
            for (ChannelInfo *channel : device->channelList())
                parental += channel->parental() == 1 ? 1 : 0;
        QVERIFY(parental > 0);
        QTest::qWait(300);
        int subsetRequests = 0;
        int withSubChannels = 0;
        for (const TestServerRequest &r : m_server.requestLog())
            subsetRequests += r.rawQuery.contains("subset=") ? 1 : 0;
        for (DeviceInfo *device : list)
            for (ChannelInfo *channel : device->channelList())
                withSubChannels += channel->hasSubChannels() ? 1 : 0;
        QCOMPARE(subsetRequests, parental);
        QVERIFY(withSubChannels > 0);
        const QString firstChannelQuery = QString::fromUtf8(m_server.requestLog().at(1).rawQuery);
        QVERIFY2(firstChannelQuery.startsWith(QStringLiteral("device=")), qPrintable(firstChannelQuery));
        QVERIFY(firstChannelQuery.endsWith(QStringLiteral("&start=0&limit=9999")));
    }

    void replacedDeviceListDropsLateReplies()
    {
        QVERIFY(f.logIn());
        TestServerFault slow;
        slow.delayMs = 300;
        m_server.setFault(QStringLiteral("/api/v1/channels"), slow);
        DeviceManager *devices = DeviceManager::instance();
        QSignalSpy published(devices, &DeviceManager::deviceListChanged);
        f.client->getDeviceList();
        QTRY_COMPARE_WITH_TIMEOUT(published.count(), 1, kEventWaitMs);
        QPointer<DeviceInfo> stale(devices->deviceList().first());
        m_server.clearFaults();
        f.client->getDeviceList();
        QTRY_COMPARE_WITH_TIMEOUT(published.count(), 2, kEventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(stale.isNull(), kEventWaitMs);
        // The slow replies for the released devices arrive now and must be dropped.
        QTest::qWait(800);
        for (DeviceInfo *device : devices->deviceList())
            QVERIFY(device->channelList().isEmpty() || device->channelList().first()->parent() == device);
    }

    void picturesThatHangLeaveCallsAWay_data()
    {
        QTest::addColumn<Hang>("hang");
        QTest::addColumn<int>("waiting"); // ordinary pictures asked right after the hung ones
        QTest::addColumn<bool>("engines"); // through the QML engine's manager, else the calls'
        QTest::newRow("closed inside their heads") << Hang::ClosedInHead << 0 << false;
        QTest::newRow("silent after their heads") << Hang::SilentAfterHead << 0 << false;
        QTest::newRow("held without a byte, others waiting") << Hang::Held << 24 << false;
        QTest::newRow("held without a byte, others waiting, the QML engine's") << Hang::Held << 24 << true;
    }

    // Six pictures hang on the server, fetched as snapshots are (on the API transport's
    // own connections) or as the pages load theirs. Closed inside their heads they end at
    // once, as a lost connection; silent after their heads or held without a byte they
    // hold their connections until their stall limit (shortened here). Either way a call
    // to that server made after them is answered meanwhile. Pictures asked after them wait
    // for a connection, their limit not running meanwhile: they come once the hung ones
    // end, and only pictures the server saw fail.
    void picturesThatHangLeaveCallsAWay()
    {
        QFETCH(Hang, hang);
        QFETCH(int, waiting);
        QFETCH(bool, engines);
        QVERIFY(f.logIn());
        const QString path = QStringLiteral("/snap/hung.h264");
        TestServerFault fault;
        fault.closeInHead = hang == Hang::ClosedInHead;
        fault.silentAfterHead = hang == Hang::SilentAfterHead;
        fault.neverAnswer = hang == Hang::Held;
        m_server.setFault(path, fault);
        const auto urlOf = [this](const QString &path) {
            return QUrl(QStringLiteral("http://%1:%2%3").arg(m_server.host()).arg(m_server.httpPort()).arg(path));
        };
        QScopedPointer<QNetworkAccessManager> engineManager(LimitedAccessManagerFactory::instance()->create(nullptr));
        QCOMPARE(engineManager->transferTimeout(), ReplyLimits::kPictureStallMs);
        QCOMPARE(LimitedAccessManager::pictureRequest(urlOf(path)).transferTimeout(), ReplyLimits::kPictureStallMs);
        QNetworkAccessManager *manager = engines ? engineManager.data() : f.client->httpManager()->networkManager();
        const int stallMs = kEventWaitMs / 6;
        QElapsedTimer clock;
        clock.start();
        const auto fetch = [&](const QString &path) {
            QNetworkRequest request = engines ? QNetworkRequest(urlOf(path)) : LimitedAccessManager::pictureRequest(urlOf(path));
            request.setTransferTimeout(stallMs);
            return manager->get(request);
        };
        QList<QNetworkReply *> pictures;
        for (int i = 0; i < 6; ++i)
            pictures.append(fetch(path));
        QList<QNetworkReply *> others;
        for (int i = 0; i < waiting; ++i)
            others.append(fetch(QStringLiteral("/snap/%1.h264").arg(100 + i)));
        const auto asked = [this, &path] {
            const QList<TestServerRequest> log = m_server.requestLog();
            return std::count_if(log.cbegin(), log.cend(), [&path](const TestServerRequest &r) { return r.path == path; });
        };
        QVERIFY(waitForEvents([&asked] { return asked() >= 5; }));

        f.client->getUserInfo(f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).property(QStringLiteral("name")).toString(), QStringLiteral("admin"));
        const auto finished = [](const QList<QNetworkReply *> &replies) {
            return std::count_if(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
        };
        if (hang != Hang::ClosedInHead) // answered while every picture still hung
            QCOMPARE(finished(pictures) + finished(others), 0);
        QVERIFY(waitForEvents([&] { return finished(pictures) == 6 && finished(others) == waiting; }));
        for (QNetworkReply *picture : std::as_const(pictures)) {
            // A close is a lost connection, not the stall limit's cancel.
            QCOMPARE(picture->error(), hang == Hang::ClosedInHead ? QNetworkReply::RemoteHostClosedError
                                                                  : QNetworkReply::OperationCanceledError);
        }
        QCOMPARE(asked(), 6); // each failed one was sent
        for (QNetworkReply *other : std::as_const(others)) {
            QCOMPARE(other->error(), QNetworkReply::NoError);
            QVERIFY(!other->readAll().isEmpty());
        }
        if (hang != Hang::ClosedInHead) // a coarse timer may fire 5 % early
            QVERIFY2(clock.elapsed() >= stallMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        qDeleteAll(pictures);
        qDeleteAll(others);
    }
};

QTEST_GUILESS_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
