// The player library on loopback streams: RTSP (GStreamer's server), RTMP and
// HTTP-FLV (ffmpeg as a one-client server), HLS (a static HTTP server), stalled
// servers, reconnection and recording.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include "eventwait.h"
#include "channelprobe.h"
#include "libZelkaExPlayer.h"
#include "localservers.h"
#include "rtspserver.h"
#include "testmedia.h"

namespace {

// Everything printed on standard output while it lives goes to a temporary file (the
// player library reports there, from its own threads).
class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        if (m_file.open())
            ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }

    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

double millisecondsSince(ChannelProbe::Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(ChannelProbe::Clock::now() - from).count();
}

} // namespace

class TestPlayerLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(libZelkaExPlayer_Initialize(128), 0);
        QVERIFY(!TestMedia::h264TenSeconds().isEmpty());
        QVERIFY(!TestMedia::h264MultiSlice().isEmpty());
        m_rtsp.mount("/vod", RtspTestServer::fileLaunch(TestMedia::h264TenSeconds()));
        m_rtsp.mount("/slices", RtspTestServer::fileLaunch(TestMedia::h264MultiSlice()));
        m_rtsp.mount("/live", RtspTestServer::liveLaunch());
        m_rtsp.mount("/live-slices", RtspTestServer::liveLaunch("slices=4"));
        m_rtsp.mount("/udp-only", RtspTestServer::fileLaunch(TestMedia::h264TenSeconds()),
                     RtspMountOptions::offering(RtspTestServer::Transports::UdpOnly));
        m_rtsp.mount("/tcp-only", RtspTestServer::fileLaunch(TestMedia::h264TenSeconds()),
                     RtspMountOptions::offering(RtspTestServer::Transports::TcpOnly));
        QVERIFY(m_rtsp.start());
    }

    // The tests of this suite rely on the RTSP test server being up: a server that ended
    // is named as the cause of what failed (with its last output), and started again.
    void cleanup()
    {
        const QString report = m_rtsp.restartIfEnded();
        if (!report.isEmpty())
            QFAIL(qPrintable(report));
    }

    void cleanupTestCase()
    {
        QCOMPARE(libZelkaExPlayer_Deinitialize(), 0);
        QCOMPARE(ChannelProbe::callbacksAfterClose(), 0);
    }

    void rtspLiveStreamStartsFast_data()
    {
        QTest::addColumn<int>("connectType");
        QTest::newRow("tcp") << int(ZELKA_CONNECT_TCP);
        QTest::newRow("udp") << int(ZELKA_CONNECT_UDP);
    }

    void rtspLiveStreamStartsFast()
    {
        QFETCH(int, connectType);
        ChannelProbe probe;
        ChannelProbe::Options options;
        options.connectType = connectType;
        QVERIFY(probe.open(m_rtsp.url("/live"), options) > 0);
        QVERIFY2(probe.waitForFrames(25, kEventWaitMs), qPrintable(rtspState()));
        qInfo("first frame after %.0f ms", probe.firstFrameMs());
        // The benchmark holds the figure; this only catches a start that waits for
        // something (a probe of several seconds, a timeout).
        const double firstMs = probe.firstFrameMs();
        QVERIFY2(firstMs < 5000 * ChannelProbe::slowdown(), qPrintable(QString::number(firstMs)));
        const ChannelProbe::Event first = probe.firstFrame();
        QCOMPARE(first.width, 320);
        QCOMPARE(first.height, 240);
        QCOMPARE(first.codecId, 27u);
        QCOMPARE(probe.count(CALLBACK_DURATION), 0); // live: no duration, no progress
        QCOMPARE(probe.count(CALLBACK_PROGRESS), 0);
    }

    // A server that offers RTP over one transport only refuses a SETUP for the other
    // ("461 Unsupported Transport"): the player asks for the other transport once, plays,
    // and says which one it used (without the credentials and the query of the URL).
    void rtspServerRefusingTheTransportGetsTheOther_data()
    {
        QTest::addColumn<int>("connectType");
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("said");
        QTest::newRow("tcp asked, udp offered") << int(ZELKA_CONNECT_TCP) << QStringLiteral("/udp-only")
                                                << QStringLiteral("refused RTP over tcp; playing over udp");
        QTest::newRow("udp asked, tcp offered") << int(ZELKA_CONNECT_UDP) << QStringLiteral("/tcp-only")
                                                << QStringLiteral("refused RTP over udp; playing over tcp");
    }

    void rtspServerRefusingTheTransportGetsTheOther()
    {
        QFETCH(int, connectType);
        QFETCH(QString, mount);
        QFETCH(QString, said);
        StdoutCapture capture;
        ChannelProbe probe;
        ChannelProbe::Options options;
        options.connectType = connectType;
        options.reconnect = false; // a second open would hide a first one that failed
        const QString url = m_rtsp.url(mount).replace(QStringLiteral("rtsp://"), QStringLiteral("rtsp://op:secret@"));
        QVERIFY(probe.open(url + QStringLiteral("?token=t0k3n"), options) > 0);
        const bool played = probe.waitForFrames(10, kEventWaitMs);
        probe.close();
        const QString log = capture.text();
        QVERIFY2(played, qPrintable(rtspState() + QStringLiteral("; the player said: ") + log));
        QVERIFY2(log.contains(said), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("refused RTP")), 1);
        QVERIFY2(log.contains(m_rtsp.url(mount) + QStringLiteral(" refused")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("secret")) && !log.contains(QStringLiteral("t0k3n")), qPrintable(log));
    }

    // Four slices per picture still give one picture per frame.
    void multiSlicePicturesGiveOneFrameEach()
    {
        ChannelProbe onDemand;
        QVERIFY(onDemand.open(m_rtsp.url("/slices")) > 0);
        ChannelProbe live;
        QVERIFY(live.open(m_rtsp.url("/live-slices")) > 0);
        QVERIFY(onDemand.waitForEvent(CALLBACK_STREAM_END, kEventWaitMs));
        QCOMPARE(onDemand.frames(), 50);
        QCOMPARE(onDemand.count(CALLBACK_STREAM_END), 1);
        QCOMPARE(onDemand.seconds(CALLBACK_DURATION), std::vector<uint32_t>{2});

        QVERIFY(live.waitForFrames(1, kEventWaitMs));
        const int before = live.frames();
        QTest::qWait(2000);
        // Four pictures per frame would give 200; a loaded machine may give fewer than 50.
        const int perTwoSeconds = live.frames() - before;
        QVERIFY2(perTwoSeconds >= 10 && perTwoSeconds <= 65, qPrintable(QString::number(perTwoSeconds)));
    }

    // RTSP opens without probing, so the stream names no rate: it is learnt from the
    // timestamps of the first pictures, without holding the first one back.
    void tellsTheFrameRateOfCameras()
    {
        RtspServer cameras;
        QString error;
        QVERIFY2(cameras.start(0, &error), qPrintable(error));
        const int rates[] = {15, 30, 50};
        ChannelProbe probes[3];
        for (int i = 0; i < 3; ++i) {
            const QString url = QStringLiteral("rtsp://127.0.0.1:%1/live/h264-%2fps").arg(cameras.port()).arg(rates[i]);
            QVERIFY(probes[i].open(url) > 0);
        }
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(probes[i].waitForFrames(2 * rates[i], kEventWaitMs),
                     qPrintable(cameras.isRunning() ? QStringLiteral("the camera server runs") : cameras.endReport()));
            QCOMPARE(probes[i].firstFrame().frameRate, 0);
            int told = 0;
            for (const ChannelProbe::Event &event : probes[i].events()) {
                if (event.type != CALLBACK_MEDIA_FRAME || event.media != ZELKA_MEDIA_VIDEO || event.frameRate == 0)
                    continue;
                QCOMPARE(event.frameRate, rates[i]);
                ++told;
            }
            QVERIFY2(told >= 2 * rates[i] - 8, qPrintable(QString::number(told)));
        }
    }

    // A consumer slower than the camera: the backlog stays bounded (it is dropped and
    // playing goes on at a key frame) instead of growing into minutes of delay.
    void slowConsumerOfALiveStreamKeepsUp()
    {
        ChannelProbe probe;
        probe.setCallbackDelayMs(500);
        QVERIFY(probe.open(m_rtsp.url("/live")) > 0);
        QVERIFY2(probe.waitForFrames(1, kEventWaitMs), qPrintable(rtspState()));
        uint32_t highest = 0;
        bool dropped = false;
        QVERIFY(probe.waitFor([&] {
            for (const ChannelProbe::Event &event : probe.events()) {
                if (event.type != CALLBACK_MEDIA_FRAME)
                    continue;
                dropped = dropped || (highest > 100 && event.cachedFrames < 50);
                highest = std::max(highest, event.cachedFrames);
            }
            return dropped;
        }, kEventWaitMs));
        QVERIFY2(highest <= 150, qPrintable(QString::number(highest)));
    }

    void rtspOnDemandIsPacedAndSeekable()
    {
        ChannelProbe probe;
        QVERIFY(probe.open(m_rtsp.url("/vod")) > 0);
        QVERIFY(probe.waitForEvent(CALLBACK_DURATION, kEventWaitMs));
        QCOMPARE(probe.seconds(CALLBACK_DURATION), std::vector<uint32_t>{10});
        QVERIFY(probe.waitForFrames(10, kEventWaitMs));
        QCOMPARE(libZelkaExPlayer_SeekFile(0, probe.id(), 8), 0);
        QVERIFY(probe.waitForEvent(CALLBACK_STREAM_END, kEventWaitMs));
        QVERIFY2(probe.frames() < 120, qPrintable(QString::number(probe.frames())));
    }

    // The camera tile reopens a finished record and seeks at once: positions stay
    // those of the record, not of the first picture after the seek.
    void rtspOnDemandSeekBeforeTheFirstPicture()
    {
        ChannelProbe probe;
        ChannelProbe::Options paused;
        paused.start = false;
        QVERIFY(probe.open(m_rtsp.url("/vod"), paused) > 0);
        QCOMPARE(libZelkaExPlayer_SeekFile(0, probe.id(), 7), 0);
        QCOMPARE(libZelkaExPlayer_StartPlayStream(0, probe.id(), 0, ZELKA_RENDER_YV12, 0), 0);
        QVERIFY(probe.waitFor([&] { return !probe.seconds(CALLBACK_PROGRESS).empty(); }, kEventWaitMs));
        const uint32_t first = probe.seconds(CALLBACK_PROGRESS).front();
        QVERIFY2(first >= 6 && first <= 7, qPrintable(QString::number(first)));
    }

    // A record server that fails a seek once: the record reopens at the seek's target,
    // not where it was before the seek.
    void onDemandSeekFailingOnceResumesAtItsTarget()
    {
        const QFileInfo media(TestMedia::h264TenSecondsFastStart());
        QVERIFY(media.exists());
        StaticHttpServer http(media.path());
        http.refuseSeeks(1);
        ChannelProbe probe;
        ChannelProbe::Options paused;
        paused.start = false;
        QVERIFY(probe.open(http.url(media.fileName()), paused) > 0);
        QCOMPARE(libZelkaExPlayer_SeekFile(0, probe.id(), 7), 0);
        QCOMPARE(libZelkaExPlayer_StartPlayStream(0, probe.id(), 0, ZELKA_RENDER_YV12, 0), 0);
        QVERIFY(probe.waitFor([&] { return !probe.seconds(CALLBACK_PROGRESS).empty(); }, kEventWaitMs));
        QCOMPARE(http.seeksRefused(), 1);
        const uint32_t first = probe.seconds(CALLBACK_PROGRESS).front();
        QVERIFY2(first >= 6 && first <= 7, qPrintable(QString::number(first)));
    }

    void rtmpAndHttpFlvDeliverFrames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("rtmp") << int(FfmpegStreamServer::Kind::Rtmp);
        QTest::newRow("http-flv") << int(FfmpegStreamServer::Kind::HttpFlv);
    }

    void rtmpAndHttpFlvDeliverFrames()
    {
        QFETCH(int, kind);
        FfmpegStreamServer server(FfmpegStreamServer::Kind(kind), TestMedia::h264TenSeconds());
        QVERIFY(server.start());
        ChannelProbe probe;
        QVERIFY(probe.open(server.url()) > 0);
        QVERIFY(probe.waitForFrames(25, kEventWaitMs));
        qInfo("first frame after %.0f ms", probe.firstFrameMs());
        QCOMPARE(probe.firstFrame().width, 320);
        QCOMPARE(probe.firstFrame().codecId, 27u);
    }

    void hlsDeliversFrames()
    {
        const QString folder = TestMedia::hlsFolder();
        QVERIFY(!folder.isEmpty());
        StaticHttpServer http(folder);
        QVERIFY(http.port() != 0);
        ChannelProbe probe;
        QVERIFY(probe.open(http.url("index.m3u8")) > 0);
        QVERIFY(probe.waitForFrames(25, kEventWaitMs));
        qInfo("first frame after %.0f ms", probe.firstFrameMs());
        QCOMPARE(probe.seconds(CALLBACK_DURATION), std::vector<uint32_t>{10});
        QCOMPARE(probe.seconds(CALLBACK_PROGRESS).front(), 0u);
    }

    // Cameras and servers write schemes in capitals; the item passes them with
    // protocol 0. An HLS stream with audio tells its rate, although live inputs are
    // probed too briefly to find it.
    void upperCaseSchemesAndHlsAudioPlay()
    {
        const QString folder = TestMedia::hlsWithAacFolder();
        QVERIFY(!folder.isEmpty());
        StaticHttpServer http(folder);
        ChannelProbe hls, rtsp;
        ChannelProbe::Options asTheItemOpens;
        asTheItemOpens.protocol = ZELKA_PROTOCOL_RTSP;
        QVERIFY(hls.open(http.url("index.m3u8").replace("http://", "HTTP://"), asTheItemOpens) > 0);
        QVERIFY(rtsp.open(m_rtsp.url("/live").replace("rtsp://", "RTSP://"), asTheItemOpens) > 0);
        QVERIFY2(rtsp.waitForFrames(5, kEventWaitMs), qPrintable(rtspState()));
        QVERIFY(hls.waitForEvent(CALLBACK_STREAM_END, kEventWaitMs));
        QCOMPARE(hls.frames(), 50);
        std::vector<uint32_t> sampleRates;
        for (const ChannelProbe::Event &event : hls.events()) {
            if (event.type == CALLBACK_MEDIA_FRAME && event.media == ZELKA_MEDIA_AUDIO)
                sampleRates.push_back(event.sampleRate);
        }
        QVERIFY(!sampleRates.empty());
        QCOMPARE(sampleRates.front(), 48000u);
        QCOMPARE(sampleRates.back(), 48000u);
    }

    // A playlist from the server must not make the player read local files.
    void hlsPlaylistCannotReachLocalFiles()
    {
        QTemporaryDir dir;
        const QString segment = QDir(TestMedia::hlsFolder()).filePath("index0.ts");
        QVERIFY(QFileInfo::exists(segment));
        QFile playlist(dir.filePath("index.m3u8"));
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        playlist.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nfile://"
                       + QFile::encodeName(segment) + "\n#EXT-X-ENDLIST\n");
        playlist.close();
        StaticHttpServer http(dir.path());
        ChannelProbe probe;
        QVERIFY(probe.open(http.url("index.m3u8")) > 0);
        // The source fails and is asked for again: by then a readable segment would have
        // given its pictures.
        QTRY_VERIFY_WITH_TIMEOUT(http.requestTimes().size() >= 2, kEventWaitMs);
        QCOMPARE(probe.frames(), 0);
    }

    // A source that keeps failing is tried again after 1 s, 2 s, 4 s, 8 s, 8 s..., each
    // wait spread by up to a quarter either way.
    void failingSourceIsRetriedWithBackOff()
    {
        QTemporaryDir empty;
        StaticHttpServer http(empty.path()); // every request: 404
        ChannelProbe probe;
        QVERIFY(probe.open(http.url("live.flv")) > 0);
        // At 0, about 1, 3 and 7 s, the next one 6 to 10 s later.
        QTRY_VERIFY_WITH_TIMEOUT(http.requestTimes().size() >= 4, kEventWaitMs);
        const auto times = http.requestTimes();
        QCOMPARE(times.size(), size_t(4));
        const double expected[] = {1.0, 2.0, 4.0};
        for (size_t i = 1; i < times.size(); ++i) {
            const double gap = std::chrono::duration<double>(times[i] - times[i - 1]).count();
            // Never earlier than the spread allows; late under load, but short of twice the step.
            QVERIFY2(gap > 0.75 * expected[i - 1] - 0.1 && gap < 2 * expected[i - 1], qPrintable(QString::number(gap)));
        }
        QCOMPARE(probe.events().size(), size_t(0));
    }

    void liveStreamReconnectsAfterADrop()
    {
        FfmpegStreamServer server(FfmpegStreamServer::Kind::HttpFlv, TestMedia::h264TenSeconds());
        QVERIFY(server.start());
        ChannelProbe probe;
        QVERIFY(probe.open(server.url()) > 0);
        QVERIFY(probe.waitForFrames(10, kEventWaitMs));
        server.stop();
        QTest::qWait(300);
        const int framesAtDrop = probe.frames();
        QVERIFY(server.start());
        // First retry after 1 s: frames resume within a few seconds.
        QVERIFY(probe.waitForFrames(framesAtDrop + 10, kEventWaitMs));
        QCOMPARE(probe.count(CALLBACK_STREAM_END), 0); // live streams do not end
    }

    void recordsALiveStreamIntoPlayableMp4()
    {
        QTemporaryDir dir;
        ChannelProbe probe;
        QVERIFY(probe.open(m_rtsp.url("/live")) > 0);
        QVERIFY2(probe.waitForFrames(5, kEventWaitMs), qPrintable(rtspState()));
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(libZelkaExPlayer_StartRecording(0, probe.id(), folder.constData(), "/camera-1.mp4", 1024, 3600, 0, 1),
                 0);
        const QString path = dir.filePath("camera-1.mp4");
        // While it is being written, the file already plays (fragmented MP4): its first
        // fragment is there once the second key frame came. Waited for by what the file
        // holds, not by the clock: under load the camera's pictures come late.
        const QString snapshot = dir.filePath("while-recording.mp4");
        const auto readableWhileRecording = [&] {
            QFile::remove(snapshot);
            return QFile::copy(path, snapshot) && TestMedia::countedFrames(snapshot) > 0
                && TestMedia::probedDuration(snapshot) > 1.6;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readableWhileRecording(), kEventWaitMs);
        QCOMPARE(libZelkaExPlayer_StopRecording(0, probe.id()), 0);
        const double duration = TestMedia::probedDuration(path);
        QVERIFY2(duration > 1.5, qPrintable(QString::number(duration)));
        // Every picture once: as many as its 25 fps fill.
        const int frames = TestMedia::countedFrames(path);
        QVERIFY2(std::abs(frames - duration * 25) <= 2, qPrintable(QStringLiteral("%1 in %2 s").arg(frames).arg(duration)));
        QCOMPARE(TestMedia::run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name",
                                            "-of", "default=noprint_wrappers=1:nokey=1", path})
                     .trimmed(),
                 QByteArray("h264"));
    }

    void recordingIsFinishedOnClose()
    {
        QTemporaryDir dir;
        ChannelProbe probe;
        QVERIFY(probe.open(m_rtsp.url("/live")) > 0);
        QVERIFY2(probe.waitForFrames(5, kEventWaitMs), qPrintable(rtspState()));
        QCOMPARE(libZelkaExPlayer_StartRecording(0, probe.id(), QFile::encodeName(dir.path()).constData(), "closed.mp4",
                                                 1024, 3600, 0, 1),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("closed.mp4")), kEventWaitMs);
        // About a second of pictures (25 fps) recorded, however late they come.
        QVERIFY(probe.waitForFrames(probe.frames() + 25, kEventWaitMs));
        probe.close();
        const double duration = TestMedia::probedDuration(dir.filePath("closed.mp4"));
        QVERIFY2(duration > 0.5, qPrintable(QString::number(duration)));
    }

    void recordingNamesStayInTheirFolder()
    {
        QTemporaryDir parent;
        const QString folder = parent.filePath("record");
        ChannelProbe probe;
        QVERIFY(probe.open(m_rtsp.url("/live")) > 0);
        QVERIFY2(probe.waitForFrames(2, kEventWaitMs), qPrintable(rtspState()));
        QCOMPARE(libZelkaExPlayer_StartRecording(0, probe.id(), QFile::encodeName(folder).constData(),
                                                 "../escape/x.mp4", 1024, 3600, 0, 1),
                 0);
        // The file is made with the first key frame.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder).filePath("___escape_x.mp4")), kEventWaitMs);
        QCOMPARE(libZelkaExPlayer_StopRecording(0, probe.id()), 0);
        QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"record"});
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"___escape_x.mp4"});
        QVERIFY(libZelkaExPlayer_StartRecording(0, probe.id(), QFile::encodeName(folder).constData(), "/", 1024, 3600,
                                                0, 1)
                < 0);
    }

    // With decoding off a live stream without audio still tells the caller, once, that
    // it was reached: a video record without a picture; pictures follow once decoding
    // is on.
    void decodingOffStillReportsTheReachedStream()
    {
        ChannelProbe probe;
        ChannelProbe::Options options;
        options.start = false;
        QVERIFY(probe.open(m_rtsp.url("/live"), options) > 0);
        QCOMPARE(libZelkaExPlayer_SetEnableDecode(0, probe.id(), 0), 0);
        QCOMPARE(libZelkaExPlayer_StartPlayStream(0, probe.id(), 0, ZELKA_RENDER_YV12, 0), 0);
        const auto pictures = [&](bool withSize) {
            int count = 0;
            for (const ChannelProbe::Event &event : probe.events())
                count += event.type == CALLBACK_MEDIA_FRAME && event.media == ZELKA_MEDIA_VIDEO
                    && (event.width > 0) == withSize;
            return count;
        };
        QVERIFY(probe.waitFor([&] { return pictures(false) > 0; }, kEventWaitMs));
        QVERIFY(probe.firstPicture().isEmpty());
        QTest::qWait(500);
        QCOMPARE(pictures(false), 1);
        QCOMPARE(pictures(true), 0);
        QCOMPARE(probe.events().front().codecId, 27u);
        QCOMPARE(libZelkaExPlayer_SetEnableDecode(0, probe.id(), 1), 0);
        QVERIFY(probe.waitFor([&] { return pictures(true) >= 3; }, kEventWaitMs));
        QCOMPARE(pictures(false), 1);
    }

    // A live stream nobody decodes is still read to its end and its pictures reach the
    // recorder: a recording made meanwhile holds every picture of its time span. Its
    // pictures come again each time decoding is back on, also after short pauses.
    void decodingOffStillRecordsEveryPictureAndResumes()
    {
        QTemporaryDir dir;
        ChannelProbe probe;
        QVERIFY(probe.open(m_rtsp.url("/live")) > 0);
        QVERIFY2(probe.waitForFrames(3, kEventWaitMs), qPrintable(rtspState()));
        QCOMPARE(libZelkaExPlayer_SetEnableDecode(0, probe.id(), 0), 0);
        QCOMPARE(libZelkaExPlayer_StartRecording(0, probe.id(), QFile::encodeName(dir.path()).constData(),
                                                 "unseen.mp4", 1024, 3600, 0, 1),
                 0);
        const QString file = QDir(dir.path()).filePath("unseen.mp4");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), kEventWaitMs);
        const int framesWhileOff = probe.frames();
        QTest::qWait(2500);
        QCOMPARE(probe.frames(), framesWhileOff);
        QCOMPARE(libZelkaExPlayer_StopRecording(0, probe.id()), 0);
        const TestMedia::MediaSummary media = TestMedia::summary(file);
        qInfo("recorded with decoding off: %d pictures over %.2f s", media.videoFrames, media.duration);
        QVERIFY(media.videoFrames >= 25);
        QVERIFY2(std::abs(media.videoFrames - media.duration * 25) <= 2,
                 qPrintable(QStringLiteral("%1 pictures over %2 s").arg(media.videoFrames).arg(media.duration)));
        for (int round = 0; round < 3; ++round) {
            const int before = probe.frames();
            QCOMPARE(libZelkaExPlayer_SetEnableDecode(0, probe.id(), 1), 0);
            QVERIFY(probe.waitFor([&] { return probe.frames() >= before + 3; }, kEventWaitMs));
            QCOMPARE(libZelkaExPlayer_SetEnableDecode(0, probe.id(), 0), 0);
            QTest::qWait(50 + 200 * round);
        }
    }

    void closeReturnsFastFromStalledOrMissingServers_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("silent");
        QTest::newRow("rtsp stalled") << "rtsp" << "/live" << true;
        QTest::newRow("rtmp stalled") << "rtmp" << "/live/s" << true;
        QTest::newRow("http-flv stalled") << "http" << "/live.flv" << true;
        QTest::newRow("hls stalled") << "http" << "/index.m3u8" << true;
        QTest::newRow("rtsp refused") << "rtsp" << "/live" << false;
        QTest::newRow("http refused") << "http" << "/live.flv" << false;
    }

    void closeReturnsFastFromStalledOrMissingServers()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, path);
        QFETCH(bool, silent);
        SilentServer server;
        const quint16 port = silent ? server.port() : LocalServers::freePort();
        QVERIFY(port != 0);
        ChannelProbe probe;
        QVERIFY(probe.open(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path)) > 0);
        QTest::qWait(400);
        const auto before = ChannelProbe::Clock::now();
        probe.close();
        const double closeMs = millisecondsSince(before);
        qInfo("close took %.1f ms", closeMs);
        // The benchmark holds the figure; this catches a close that waits out a timeout (5 s).
        QVERIFY2(closeMs < 3000, qPrintable(QString::number(closeMs)));
        QCOMPARE(probe.frames(), 0);
    }

private:
    QString rtspState() const
    {
        return m_rtsp.stateReport();
    }

    RtspTestServer m_rtsp;
};

QTEST_GUILESS_MAIN(TestPlayerLive)
#include "tst_playerlive.moc"
