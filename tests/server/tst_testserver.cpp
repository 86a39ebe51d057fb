// Self-check of the local test server: the calls answer with the platform's envelopes and
// the media is real media. Its test controls and HTTP handling: tst_testservercontrols.
#include "eventwait.h"
#include "testserver.h"
#include "testserverhttp.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

namespace {

// Outcome of one external tool run; exitCode stays -1 unless the process ended normally, so a test
// comparing it with 0 fails when the tool crashed or had to be killed.
struct ToolRun
{
    int exitCode = -1;
    QByteArray output;
};

// Runs the tools side by side while this thread's event loop keeps the server answering.
QList<ToolRun> runTools(const QString &program, const QList<QStringList> &argumentLists, int timeoutMs = 30000)
{
    // All processes are started before any is waited on, so the tools run at the same time;
    // unique_ptr owns each QProcess, and all are destroyed when the function returns.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList &arguments : argumentLists) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(program, arguments);
    }
    QElapsedTimer timer;
    timer.start();
    QList<ToolRun> runs;
    // The processes are awaited in start order under one shared timer, so timeoutMs bounds the
    // whole batch, not each tool: with 30000 ms, if the first tool takes 25 s the rest get the
    // remaining 5 s.
    for (auto &process : processes) {
        while (process->state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
            // Waiting on the spy spins this thread's event loop in slices of up to 100 ms, so the
            // in-process server keeps serving the tool's requests; a blocking waitForFinished here
            // would stall both the server and the tool that is talking to it.
            QSignalSpy spy(process.get(), &QProcess::finished);
            spy.wait(100);
        }
        // A tool still running after the deadline is killed and given 2 s to exit, which makes its
        // exit status a crash and its recorded exitCode -1.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(2000);
        }
        // Results are appended in the same order as argumentLists, so callers match run i to their
        // own entry i by position.
        runs.append({process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1, process->readAllStandardOutput()});
    }
    return runs;
}

// Hex MD5 of the text's Latin-1 bytes, in lowercase because toHex yields lowercase digits; the
// login calls send passwords in this form.
QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

} // namespace

// The test class uses m_server, m_network, get, send, finish and Reply from its TestServerClient
// base rather than declaring them itself.
class TestServerSelfCheck : public QObject, protected TestServerClient
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after every test function and resets the server, so favourites added, records removed
    // or data loaded in one test do not carry over into the next.
    void cleanup();
    void everyCallAnswersWithItsEnvelope_data();
    void everyCallAnswersWithItsEnvelope();
    void protectedCallsNeedTheToken();
    void stateLoadMovesUnlessStill();
    void loginChecksNameAndHashedPassword();
    void captchaIsCheckedWhenSwitchedOn();
    void logoutAndAlarmDeletionParseTheirBodies();
    void favouritesAndRecordFlagsChangeTheData();
    void snapshotBodiesDecode();
    void liveStreamsAndRecordsProbe();
    void rangeRequests();
    void recordMediaLastsTheRecordAndSeeks();
    void recordMediaFollowsTheData();
    void webSocketRecordsChunks();
};

void TestServerSelfCheck::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    QVERIFY(m_server.httpPort() != 0);
    QVERIFY(m_server.rtspPort() != 0);
    QCOMPARE(m_server.host(), QStringLiteral("127.0.0.1"));
}

void TestServerSelfCheck::cleanup()
{
    m_server.reset();
}

void TestServerSelfCheck::everyCallAnswersWithItsEnvelope_data()
{
    // Each row names a request path relative to the server and the reply shape the test function
    // checks it against.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shape"); // legacy:<member>, legacy, data, count, array, object, text

    // The login row sends the MD5 hex of the password, because the server rejects a plain password
    // (see loginChecksNameAndHashedPassword).
    const QString password = md5Hex(QStringLiteral("admin123"));
    QTest::newRow("login") << "api/v1/login?username=admin&password=" + password + "&captcha=" << "legacy:Token";
    QTest::newRow("getuserinfo") << "api/v1/getuserinfo" << "legacy:UserInfo";
    QTest::newRow("getotherconfig") << "api/v1/getotherconfig" << "legacy:Title";
    QTest::newRow("getserverinfo") << "api/v1/getserverinfo" << "legacy:Server";
    QTest::newRow("advertisinglist") << "api/v1/advertisinglist" << "array";
    QTest::newRow("state/top") << "api/v1/state/top" << "object";
    QTest::newRow("devices") << "api/v1/devices?start=0&limit=9999" << "legacy:Devices";
    QTest::newRow("channels") << "api/v1/channels?device=1&start=0&limit=9999" << "legacy:Channels";
    QTest::newRow("sub-channels") << "api/v1/channels?device=1&start=0&limit=9999&subset=34020000001310000103" << "legacy:Channels";
    QTest::newRow("channel list") << "api/v1/channels?start=0&limit=20&getdevinfo=true&online=true" << "legacy:ChannelCount";
    // Channel 999 is in the list, yet the call is still expected to answer 200 with a data array.
    QTest::newRow("v2 channels") << "api/v2/channels?channels=101,201,999" << "data";
    QTest::newRow("groups") << "api/v1/labelchannel/info" << "data";
    QTest::newRow("group devices") << "api/v1/labelowninfo?labelid=1" << "data";
    QTest::newRow("group device channels") << "api/v1/labeldeviceowninfo?labelid=1&deviceid=1" << "data";
    QTest::newRow("group channels") << "api/v1/own/label/channels?labelid=1" << "data";
    QTest::newRow("favorites") << "api/v1/favorites" << "legacy:Devices";
    QTest::newRow("add favourite") << "api/v1/addfavoriteschannel?device=1&channel=102" << "legacy";
    QTest::newRow("delete favourite") << "api/v1/deletefavoriteschannel?device=1&channel=102" << "legacy";
    QTest::newRow("gettoken") << "api/v1/gettoken?channel=101" << "legacy:Token";
    QTest::newRow("channelstream") << "api/v1/devices/channelstream?device=1&channel=101&protocol=RTSP&token=t" << "legacy:URL";
    QTest::newRow("keepalive") << "api/v1/devices/channelstream?device=1&channel=101&protocol=RTSP&token=t&type=keepalive" << "legacy";
    QTest::newRow("stopchannelstream") << "api/v1/devices/stopchannelstream?device=1&channel=101&stream_type=play" << "legacy";
    QTest::newRow("ptzcontrol") << "api/v1/ptzcontrol?device=2&channel=201&command=stop&direction=up&speed=100" << "legacy";
    QTest::newRow("alarmlist") << "api/v1/alarmlist?pageindex=0&pagesize=10&priority=0&method=0" << "count";
    QTest::newRow("clearalarm") << "api/v1/clearalarm" << "legacy";
    // This row falls into the last, text branch: its body must be a JSON string of 28 to 31
    // characters, each 0 or 1.
    QTest::newRow("querymonthly") << "api/v1/record/querymonthly?id=101&recordType=Cloud&period=202402" << "text";
    QTest::newRow("querydaily") << "api/v1/record/querydaily?id=101&recordType=Cloud&period=20240201&start=0&limit=999" << "object";
    QTest::newRow("setimportant") << "api/v1/record/setimportant?id=101&period=20240201080000&important=true" << "legacy";
    QTest::newRow("remove") << "api/v1/record/remove?id=101&period=20240202123000" << "legacy";
    QTest::newRow("device playback") << "api/v1/devices/record/playback?channel=101&file=a.mp4&protocol=flv&stime=20240209235930&etime=20240210000030" << "legacy:URL";
    // The member checked here is lowercase "url", unlike the "URL" of the other playback and
    // stream rows.
    QTest::newRow("device download url") << "api/v1/record/downloaddevicerecord/101/a.mp4/60?start_time=20240209235930&end_time=20240210000030" << "legacy:url";
    QTest::newRow("stream info") << "api/v1/record/downloadrecord/streaminfo?channel=101&streamid=devstream-101-20240209235930" << "legacy:PlaybackFileURL";
}

void TestServerSelfCheck::everyCallAnswersWithItsEnvelope()
{
    QFETCH(QString, path);
    QFETCH(QString, shape);
    // Without a false second argument, get sends the server's token; the protected-call test gets
    // 401 by passing false.
    const Reply reply = get(path);
    QVERIFY2(reply.status == 200, reply.body.constData());
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    // Any "legacy" shape needs a ZelkaVSS object holding a Body object; for plain "legacy"
    // section() returns an empty string, so only the envelope is checked, while "legacy:Token"
    // also needs Token inside the body.
    if (shape.startsWith(QLatin1String("legacy"))) {
        QVERIFY(document.object().value(QLatin1String("ZelkaVSS")).toObject().value(QLatin1String("Body")).isObject());
        const QString member = shape.section(QLatin1Char(':'), 1);
        if (!member.isEmpty())
            QVERIFY2(reply.legacyBody().contains(member), reply.body.constData());
    } else if (shape == QLatin1String("data")) {
        QVERIFY(document.object().value(QLatin1String("data")).isArray());
    } else if (shape == QLatin1String("count")) {
        QVERIFY(document.object().value(QLatin1String("count")).isDouble());
        QVERIFY(document.object().value(QLatin1String("data")).isArray());
    } else if (shape == QLatin1String("array")) {
        QVERIFY(document.isArray());
    } else if (shape == QLatin1String("object")) {
        // An "object" reply must be bare JSON, not wrapped in the legacy envelope.
        QVERIFY(document.isObject());
        QVERIFY(!document.object().contains(QLatin1String("ZelkaVSS")));
    } else {
        QVERIFY(QRegularExpression(QStringLiteral("^\"[01]{28,31}\"$")).match(QString::fromLatin1(reply.body)).hasMatch());
    }
    // This is a substring check, so any key, or any string value, that begins with an underscore
    // fails the row.
    QVERIFY2(!reply.body.contains("\"_"), "server-internal keys must not leave the server");
}

void TestServerSelfCheck::protectedCallsNeedTheToken()
{
    // Each protected path must answer 401 both with no token and with a wrong one.
    for (const char *path : {"api/v1/devices?start=0&limit=1", "api/v1/getuserinfo", "api/v1/alarmlist?pageindex=0&pagesize=1&priority=0&method=0",
                             "api/v1/state/top", "api/v2/channels?channels=101"}) {
        QCOMPARE(get(QString::fromLatin1(path), false).status, 401);
        QCOMPARE(send("GET", QString::fromLatin1(path), {}, {{"token", "wrong"}}, false).status, 401);
    }
    // These paths must answer 200 with no token at all.
    for (const char *path : {"api/v1/getotherconfig", "api/v1/advertisinglist", "api/v1/captcha", "snap/101.h264",
                             "api/v1/record/download/101/20240201080000", "download/alarm/1.mp4", "media/advert/1.jpg"})
        QCOMPARE(get(QString::fromLatin1(path), false).status, 200);
}

void TestServerSelfCheck::stateLoadMovesUnlessStill()
{
    // The lambda fetches the state afresh on every call, so each call sees the load setting
    // current at that moment.
    const auto state = [this] { return QJsonDocument::fromJson(get(QStringLiteral("api/v1/state/top")).body).object(); };
    const QStringList series{QStringLiteral("cpuData"), QStringLiteral("memData"), QStringLiteral("netUpData"),
                             QStringLiteral("netDownData")};
    // The seed holds one user and one disk and leaves its outer object unclosed, so each use below
    // appends its own ending: the Load section or just the closing brace.
    const QByteArray site = R"({"Users":[{"UserName":"op","Password":"pw"}],
                                "Disks":[{"Name":"C:","Size":500,"Used":200,"FreeSpace":300}])";
    // Points set to 12 makes each of the four load series carry 12 samples.
    QVERIFY(m_server.loadDataJson(site + R"(, "Load":{"Points":12}})"));
    const QJsonObject moving = state();
    for (const QString &name : series)
        QCOMPARE(moving.value(name).toArray().size(), 12);
    QCOMPARE(moving.value(QLatin1String("diskData")).toArray().size(), 1);

    // Still, and still after a reset: no samples, the disk as seeded.
    m_server.setStillLoad(true);
    // The reset clears the seeded data, so the site is loaded again, this time without a Load
    // section.
    m_server.reset();
    QVERIFY(m_server.loadDataJson(site + "}"));
    const QJsonObject still = state();
    // Still load is switched off before any assertion, because cleanup's reset does not clear it,
    // and a failing check would return early and leave it on for later tests.
    m_server.setStillLoad(false);
    for (const QString &name : series) {
        QVERIFY2(still.value(name).isArray(), qPrintable(name));
        QCOMPARE(still.value(name).toArray().size(), 0);
    }
    const QJsonObject disk = still.value(QLatin1String("diskData")).toArray().at(0).toObject();
    QCOMPARE(disk.value(QLatin1String("Used")).toDouble(), 200.0);
    QCOMPARE(disk.value(QLatin1String("FreeSpace")).toDouble(), 300.0);
    // With still load off and no Load section, the same call yields 30 CPU samples, the count that
    // Points overrode above.
    QCOMPARE(state().value(QLatin1String("cpuData")).toArray().size(), 30);
}

void TestServerSelfCheck::loginChecksNameAndHashedPassword()
{
    // The good password is the MD5 hex of the configured one.
    const QString good = md5Hex(m_server.password());
    const Reply ok = get(QStringLiteral("api/v1/login?username=%1&password=%2&captcha=").arg(m_server.userName(), good), false);
    QCOMPARE(ok.legacyBody().value(QLatin1String("Token")).toString(), m_server.token());
    // The guest login gets a token of its own, distinct from the server's main token.
    const Reply visitor = get(QStringLiteral("api/v1/login?username=guest&password=%1&captcha=").arg(md5Hex(QStringLiteral("vistr4816"))), false);
    QCOMPARE(visitor.status, 200);
    const QByteArray visitorToken = visitor.legacyBody().value(QLatin1String("Token")).toString().toLatin1();
    QVERIFY(visitorToken != m_server.token().toLatin1());
    // Sent with the guest token, getuserinfo reports "guest", while the default token still maps
    // to "admin".
    const Reply visitorInfo = send("GET", QStringLiteral("api/v1/getuserinfo"), {}, {{"token", visitorToken}}, false);
    QCOMPARE(visitorInfo.legacyBody().value(QLatin1String("UserInfo")).toObject().value(QLatin1String("name")).toString(), QStringLiteral("guest"));
    QCOMPARE(get(QStringLiteral("api/v1/getuserinfo")).legacyBody().value(QLatin1String("UserInfo")).toObject().value(QLatin1String("name")).toString(),
             QStringLiteral("admin"));
    // The unhashed password is refused with 401, and the refusal still carries a body.
    const Reply plain = get(QStringLiteral("api/v1/login?username=%1&password=%2&captcha=").arg(m_server.userName(), m_server.password()), false);
    QCOMPARE(plain.status, 401);
    QVERIFY(!plain.body.isEmpty());
    QCOMPARE(get(QStringLiteral("api/v1/login?username=nobody&password=%1&captcha=").arg(good), false).status, 401);
}

void TestServerSelfCheck::captchaIsCheckedWhenSwitchedOn()
{
    // Loading this data replaces the users with op/pw and switches the captcha on with a fixed
    // value.
    QVERIFY(m_server.loadDataJson(R"({"Users":[{"UserName":"op","Password":"pw"}], "Captcha":"Q7x2",
                                      "OtherConfig":{"AllowCaptcha":true}})"));
    const QString login = QStringLiteral("api/v1/login?username=op&password=%1&captcha=").arg(md5Hex(QStringLiteral("pw")));
    // A login with an empty captcha gets 400 rather than 401, so captcha failures are told apart
    // from bad credentials.
    QCOMPARE(get(login, false).status, 400);
    // "q7X2" differs in case from the seeded "Q7x2", so this passing shows the captcha comparison
    // ignores case.
    QCOMPARE(get(login + QStringLiteral("q7X2"), false).status, 200);
    const Reply picture = get(QStringLiteral("api/v1/captcha"), false);
    QCOMPARE(picture.headers.value("content-type"), QByteArray("image/png"));
    // PNG bodies begin with the byte 0x89 followed by "PNG".
    QVERIFY(picture.body.startsWith("\x89PNG"));
}

void TestServerSelfCheck::logoutAndAlarmDeletionParseTheirBodies()
{
    // Logout accepts only POST; the same path requested with GET gets 405.
    QCOMPARE(send("POST", QStringLiteral("api/v1/logout")).status, 200);
    QCOMPARE(get(QStringLiteral("api/v1/logout")).status, 405);

    auto alarmCount = [this] {
        return get(QStringLiteral("api/v1/alarmlist?pageindex=0&pagesize=10&priority=0&method=0")).object().value(QLatin1String("count")).toInt();
    };
    const int before = alarmCount();
    // The seeded data must hold at least 25 alarms, and all three ids deleted below must be found.
    QVERIFY(before >= 25);
    // A page size of 100 fetches every row so their order can be checked; AlarmTime values are
    // compared as strings.
    const QJsonArray rows = get(QStringLiteral("api/v1/alarmlist?pageindex=0&pagesize=100&priority=0&method=0")).object().value(QLatin1String("data")).toArray();
    for (int i = 1; i < rows.size(); ++i) // oldest first
        QVERIFY(rows.at(i - 1).toObject().value(QLatin1String("AlarmTime")).toString() <= rows.at(i).toObject().value(QLatin1String("AlarmTime")).toString());
    // The multipart is made on the heap and reparented to the reply right after post, because it
    // must outlive the upload and is then freed together with the reply.
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"alarmids\""));
    // The alarm ids travel as a JSON array inside a form-data part named alarmids.
    part.setBody("[3,17,25]");
    multiPart->append(part);
    QNetworkRequest request(m_server.url(QStringLiteral("api/v1/deletealarm")));
    // This request bypasses send, so the token header has to be set by hand.
    request.setRawHeader("token", m_server.token().toLatin1());
    QNetworkReply *reply = m_network.post(request, multiPart);
    multiPart->setParent(reply);
    const Reply deleted = finish(reply, 5000);
    QCOMPARE(deleted.status, 200);
    // The reply reports how many alarms were deleted, and the list count drops by the same 3.
    QCOMPARE(deleted.legacyBody().value(QLatin1String("Deleted")).toInt(), 3);
    QCOMPARE(alarmCount(), before - 3);
    // The same ids in a plain body, not multipart form data, are refused with 400.
    QCOMPARE(send("POST", QStringLiteral("api/v1/deletealarm"), "[1]").status, 400); // not multipart
}

void TestServerSelfCheck::favouritesAndRecordFlagsChangeTheData()
{
    // Collects the ChannelID of every channel under every favourite device.
    auto favouriteIds = [this] {
        QList<int> ids;
        for (const QJsonValue &device : get(QStringLiteral("api/v1/favorites")).legacyBody().value(QLatin1String("Devices")).toArray())
            for (const QJsonValue &channel : device.toObject().value(QLatin1String("channels")).toArray())
                ids.append(channel.toObject().value(QLatin1String("ChannelID")).toInt());
        return ids;
    };
    QVERIFY(!favouriteIds().contains(102));
    QCOMPARE(get(QStringLiteral("api/v1/addfavoriteschannel?device=1&channel=102")).status, 200);
    QVERIFY(favouriteIds().contains(102));
    // Adding channel 102 under device 2 gives 404, so the channel has to belong to the device that
    // is named.
    QCOMPARE(get(QStringLiteral("api/v1/addfavoriteschannel?device=2&channel=102")).status, 404);

    const QString day = QStringLiteral("api/v1/record/querydaily?id=101&recordType=Cloud&period=20240201&start=0&limit=999");
    // The seeded day holds 3 records for channel 101.
    QCOMPARE(get(day).object().value(QLatin1String("total")).toInt(), 3);
    QCOMPARE(get(QStringLiteral("api/v1/record/setimportant?id=101&period=20240201080000&important=true")).status, 200);
    // The first listed record is the 08:00:00 one that was just marked, and its important flag now
    // reads true.
    QCOMPARE(get(day).object().value(QLatin1String("list")).toArray().at(0).toObject().value(QLatin1String("important")).toBool(), true);
    QCOMPARE(get(QStringLiteral("api/v1/record/remove?id=101&period=20240201080000")).status, 200);
    QCOMPARE(get(day).object().value(QLatin1String("total")).toInt(), 2);
    // Removing the same record a second time gives 404.
    QCOMPARE(get(QStringLiteral("api/v1/record/remove?id=101&period=20240201080000")).status, 404);
}

void TestServerSelfCheck::snapshotBodiesDecode()
{
    // The temporary directory and the snapshot files in it are deleted when the function returns.
    QTemporaryDir dir;
    QList<QStringList> probes;
    const QList<QPair<QString, QString>> snaps = {{QStringLiteral("snap/101.h264"), QStringLiteral("h264")},
                                                 {QStringLiteral("snap/102.h265"), QStringLiteral("hevc")},
                                                 {QStringLiteral("snap/alarm/4.h264"), QStringLiteral("h264")}};
    for (const auto &snap : snaps) {
        const Reply reply = get(snap.first, false);
        QCOMPARE(reply.status, 200);
        // The explicit length 4 is needed because the literal contains NUL bytes; the check is for
        // the four-byte 00 00 00 01 start code that opens the stream.
        QVERIFY(reply.body.startsWith(QByteArray("\0\0\0\1", 4)));
        // Files are named 0, 1, 2 after their position, so run i belongs to snapshot i.
        const QString file = dir.filePath(QString::number(probes.size()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(reply.body);
        out.close();
        // -f forces the raw format since the file has no extension; csv=p=0 prints only values, so
        // a 640x360 H.264 snapshot of a single frame gives "h264,640,360,1".
        probes.append({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), snap.second, QStringLiteral("-count_frames"),
                       QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    }
    const QList<ToolRun> runs = runTools(QStringLiteral("ffprobe"), probes);
    for (int i = 0; i < runs.size(); ++i) {
        QCOMPARE(runs.at(i).exitCode, 0);
        QCOMPARE(runs.at(i).output.trimmed(), (snaps.at(i).second + QStringLiteral(",640,360,1")).toLatin1());
    }
}

void TestServerSelfCheck::liveStreamsAndRecordsProbe()
{
    struct Probe
    {
        QString url;
        QByteArray codecs;
    };
    // The RTSP base path is completed below by a name that selects the video and audio codecs.
    const QString rtsp = QStringLiteral("rtsp://127.0.0.1:%1/live/").arg(m_server.rtspPort());
    // The RTSP URL returned for device 2 is used as it stands and must carry HEVC with AAC.
    const QString channelStream = get(QStringLiteral("api/v1/devices/channelstream?device=2&channel=201&protocol=RTSP&token=t"))
                                      .legacyBody().value(QLatin1String("URL")).toString();
    // The FLV and HLS answers are used through m_server.url, which turns them into full URLs on
    // the server.
    const QString flvPath = get(QStringLiteral("api/v1/devices/channelstream?device=1&channel=101&protocol=FLV&token=t"))
                                .legacyBody().value(QLatin1String("URL")).toString();
    const QString hlsPath = get(QStringLiteral("api/v1/devices/channelstream?device=1&channel=101&protocol=HLS&token=t"))
                                .legacyBody().value(QLatin1String("URL")).toString();
    const QList<Probe> probes = {
        {rtsp + QStringLiteral("h264"), "h264"},
        {rtsp + QStringLiteral("h265"), "hevc"},
        {rtsp + QStringLiteral("h264-aac"), "h264,aac"},
        {rtsp + QStringLiteral("h264-pcma"), "h264,pcm_alaw"},
        {rtsp + QStringLiteral("h265-aac"), "hevc,aac"},
        {rtsp + QStringLiteral("h265-pcmu"), "hevc,pcm_mulaw"},
        {channelStream, "hevc,aac"},
        {m_server.url(flvPath).toString(), "h264,aac"},
        {m_server.url(hlsPath).toString(), "h264,aac"},
        {m_server.url(QStringLiteral("media/record.mp4")).toString(), "h264,aac"},
        {m_server.url(QStringLiteral("media/record.flv")).toString(), "h264,aac"},
        {m_server.url(QStringLiteral("api/v1/record/download/101/20240201080000")).toString(), "h264,aac"},
    };
    QList<QStringList> arguments;
    // compact with nk=1 prints one value per line: the codec of each stream, then the format
    // duration last.
    for (const Probe &probe : probes)
        arguments.append({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                          QStringLiteral("compact=p=0:nk=1"), probe.url});
    const QList<ToolRun> runs = runTools(QStringLiteral("ffprobe"), arguments);
    for (int i = 0; i < runs.size(); ++i) {
        QVERIFY2(runs.at(i).exitCode == 0, qPrintable(probes.at(i).url));
        // Streams first (HLS lists them once more under its program), the duration last.
        const QList<QByteArray> lines = runs.at(i).output.trimmed().split('\n');
        QByteArrayList codecs;
        // The last line is the duration and is skipped; blank and repeated codecs are dropped in
        // first-seen order, so HLS output h264, aac, h264, aac, 10.0 yields "h264,aac".
        for (const QByteArray &line : lines.mid(0, lines.size() - 1)) {
            if (!line.trimmed().isEmpty() && !codecs.contains(line.trimmed()))
                codecs.append(line.trimmed());
        }
        QVERIFY2(codecs.join(',') == probes.at(i).codecs, qPrintable(probes.at(i).url + QLatin1Char(' ') + QString::fromLatin1(runs.at(i).output)));
        // Only record.mp4 has its duration checked: 10 s within 0.2 s.
        if (probes.at(i).url.endsWith(QLatin1String("record.mp4")))
            QVERIFY(qAbs(lines.last().toDouble() - 10.0) < 0.2);
    }
}

void TestServerSelfCheck::rangeRequests()
{
    const QString path = QStringLiteral("download/device/101/x.mp4");
    const Reply whole = get(path, false);
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.headers.value("accept-ranges"), QByteArray("bytes"));
    const qint64 size = whole.body.size();
    // The file must be over 100000 bytes so every range below lies inside it.
    QVERIFY(size > 100000);

    // Range bounds are inclusive: bytes=0-99 returns 100 bytes, and content-range names the full
    // size after the slash.
    const Reply first = send("GET", path, {}, {{"Range", "bytes=0-99"}}, false);
    QCOMPARE(first.status, 206);
    QCOMPARE(first.body, whole.body.left(100));
    QCOMPARE(first.headers.value("content-range"), "bytes 0-99/" + QByteArray::number(size));

    // An open-ended range starting at size-10 returns the last 10 bytes.
    const Reply open = send("GET", path, {}, {{"Range", "bytes=" + QByteArray::number(size - 10) + '-'}}, false);
    QCOMPARE(open.body, whole.body.right(10));
    // A suffix range, bytes=-5, returns the last 5 bytes.
    const Reply suffix = send("GET", path, {}, {{"Range", "bytes=-5"}}, false);
    QCOMPARE(suffix.body, whole.body.right(5));
    // The leading slash makes the URL path start with a double slash, and the range is still
    // served.
    const Reply doubled = send("GET", QLatin1Char('/') + path, {}, {{"Range", "bytes=0-9"}}, false); // "//download/..."
    QCOMPARE(doubled.body, whole.body.left(10));
    const Reply beyond = send("GET", path, {}, {{"Range", "bytes=" + QByteArray::number(size) + '-'}}, false);
    QCOMPARE(beyond.status, 416);
    QCOMPARE(beyond.headers.value("content-range"), "bytes */" + QByteArray::number(size));
}

// Every seeded record's stream and the device playback spans last as long as asked, and a
// seek lands on the second asked for (a key frame each second). ffmpeg reads forward over
// short distances instead of asking for a range, so ranges are checked on their own.
void TestServerSelfCheck::recordMediaLastsTheRecordAndSeeks()
{
    struct Media
    {
        QString path;
        int seconds = 0;
    };
    QList<Media> media;
    const QJsonArray records = get(QStringLiteral("api/v1/record/querydaily?id=101&recordType=Cloud&period=20240201&start=0&limit=999"))
                                   .object().value(QLatin1String("list")).toArray();
    QCOMPARE(records.size(), 3);
    for (const QJsonValue &record : records)
        media.append({record[QLatin1String("hls")].toString(), record[QLatin1String("duration")].toInt()});
    QCOMPARE(media.at(0).path, QStringLiteral("/vod/record/101/20240201080000.mp4"));
    auto devicePath = [this](const char *span) {
        return get(QStringLiteral("api/v1/devices/record/playback?channel=101&file=dev.mp4&protocol=flv&") + QLatin1String(span))
            .legacyBody().value(QLatin1String("URL")).toString();
    };
    media.append({devicePath("stime=20240204123000&etime=20240204130000"), 1800});
    QCOMPARE(media.last().path, QStringLiteral("/vod/device/101/20240204123000-20240204130000.flv"));
    media.append({devicePath("stime=20240209235930&etime=20240210000045"), 75}); // not seeded: made when asked

    QList<QStringList> probes;
    for (const Media &item : media) {
        const QString url = m_server.url(item.path).toString();
        // The first probe of each item reads the video codec and the container duration, two lines
        // in csv.
        probes.append({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
                       QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                       QStringLiteral("csv=p=0"), url});
        // The second probe seeks to seconds/4 (integer division: 1800 gives 450, 75 gives 18) and
        // reads one packet, printing its pts_time and flags.
        probes.append({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
                       QStringLiteral("-read_intervals"), QStringLiteral("%1%+#1").arg(item.seconds / 4), QStringLiteral("-show_entries"),
                       QStringLiteral("packet=pts_time,flags"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), url});
    }
    const QList<ToolRun> runs = runTools(QStringLiteral("ffprobe"), probes);
    for (int i = 0; i < media.size(); ++i) {
        const Media &item = media.at(i);
        // Runs alternate per item: run 2i holds the codec and duration, run 2i+1 the packet
        // reached by the seek.
        const QList<QByteArray> facts = runs.at(2 * i).output.trimmed().split('\n');
        QVERIFY2(runs.at(2 * i).exitCode == 0 && facts.size() == 2, qPrintable(item.path));
        QCOMPARE(facts.at(0).trimmed(), QByteArray("h264"));
        // The duration must match the requested seconds within 0.01 s.
        QVERIFY2(qAbs(facts.at(1).toDouble() - item.seconds) < 0.01, facts.at(1).constData());
        const QList<QByteArray> landed = runs.at(2 * i + 1).output.trimmed().split(',');
        QVERIFY2(landed.size() == 2, qPrintable(item.path));
        // The packet reached must sit exactly at the second asked for, and its flags must begin
        // with K, marking a key frame.
        QCOMPARE(landed.at(0).toDouble(), double(item.seconds / 4));
        QVERIFY(landed.at(1).startsWith('K'));
    }

    // The byte-range check runs on the first record by itself: its type and a middle range are
    // compared with the whole body.
    const Reply whole = get(media.at(0).path, false);
    QCOMPARE(whole.headers.value("content-type"), QByteArray("video/mp4"));
    const Reply part = send("GET", media.at(0).path, {}, {{"Range", "bytes=100-199"}}, false);
    QCOMPARE(part.status, 206);
    QCOMPARE(part.body, whole.body.mid(100, 100));
    QCOMPARE(part.headers.value("content-range"), "bytes 100-199/" + QByteArray::number(whole.body.size()));
    QCOMPARE(get(QStringLiteral("api/v1/devices/record/playback?channel=101&file=d&protocol=flv&stime=20240204123000&etime=20240204122959")).status,
             400); // ends before it starts
}

// Records come and go with the data: a removed or unknown record has no stream, and a
// record of no length still opens (one second).
void TestServerSelfCheck::recordMediaFollowsTheData()
{
    // The 12:30:00 record of channel 101 streams until it is removed, then gives 404.
    const QString path = QStringLiteral("vod/record/101/20240201123000.mp4");
    QCOMPARE(get(path, false).status, 200);
    QCOMPARE(get(QStringLiteral("api/v1/record/remove?id=101&period=20240201123000")).status, 200);
    QCOMPARE(get(path, false).status, 404);
    QCOMPARE(get(QStringLiteral("vod/record/999/20240201080000.mp4"), false).status, 404);
    QCOMPARE(get(QStringLiteral("vod/record/101/20240131080000.mp4"), false).status, 404); // no records that day

    // New data: channel 7 with a single cloud day and two entries, 06:00:00 lasting 0 s and
    // 07:00:00 lasting 20 s; the paths probed below use those two times.
    QVERIFY(m_server.loadDataJson(R"({"Users":[{"UserName":"op","Password":"pw"}],
                                      "Records":{"Channels":[7],"CloudDays":[1],"DeviceDays":[],
                                                 "Day":[{"Time":"060000","Duration":0},{"Time":"070000","Duration":20}]}})"));
    const QList<ToolRun> runs = runTools(QStringLiteral("ffprobe"),
                                         {{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                           m_server.url(QStringLiteral("vod/record/7/20240301060000.mp4")).toString()},
                                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                           m_server.url(QStringLiteral("vod/record/7/20240301070000.mp4")).toString()}});
    // The entry of no length still yields a 1-second file, while the 20-second entry lasts exactly
    // 20 s.
    QCOMPARE(runs.at(0).output.trimmed().toDouble(), 1.0);
    QCOMPARE(runs.at(1).output.trimmed().toDouble(), 20.0);
}

void TestServerSelfCheck::webSocketRecordsChunks()
{
    // The log is cleared so the only entry left afterwards is the WebSocket upgrade.
    m_server.clearRequestLog();
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    // The last two path segments, 2 and 201, are the device and channel under which the server
    // files the received chunks.
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/ws_talk/2/201").arg(m_server.httpPort())));
    QVERIFY(connected.wait(kEventWaitMs));
    socket.sendBinaryMessage(QByteArray(320, 'a'));
    socket.sendBinaryMessage(QByteArray(640, 'b'));
    // The explicit length 3 keeps the NUL byte that a plain C string would end at.
    socket.sendBinaryMessage(QByteArray("\0\1\2", 3));
    // QTRY polls while running the event loop, since the frames reach the server only as the loop
    // turns.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.talkChunks(QStringLiteral("2"), QStringLiteral("201")).size(), 3, kEventWaitMs);
    const QList<QByteArray> chunks = m_server.talkChunks(QStringLiteral("2"), QStringLiteral("201"));
    // Chunks are kept in arrival order and byte for byte; the first is not compared.
    QCOMPARE(chunks.at(1), QByteArray(640, 'b'));
    QCOMPARE(chunks.at(2), QByteArray("\0\1\2", 3));
    // Chunks are kept apart per channel, so channel 202 has none.
    QVERIFY(m_server.talkChunks(QStringLiteral("2"), QStringLiteral("202")).isEmpty());
    // Only the upgrade request is logged; the binary frames add no log entries.
    QCOMPARE(m_server.requestLog().size(), 1);
    QCOMPARE(m_server.requestLog().at(0).path, QStringLiteral("/api/v1/ws_talk/2/201"));
    QCOMPARE(m_server.requestLog().at(0).header("upgrade").toLower(), QByteArray("websocket"));
    socket.close();
    QCOMPARE(get(QStringLiteral("api/v1/ws_talk/2/201")).status, 400); // plain GET, no upgrade
}

// Runs the tests under a QCoreApplication without a GUI; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerSelfCheck)
#include "tst_testserver.moc"
