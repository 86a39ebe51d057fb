// What a playing item reports and keeps besides its pictures: stream statistics, the
// network delay of RTSP streams, local snapshots and recordings.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "eventwait.h"
#include "settingmanager.h"
#include "testserver.h"
#include "videoinfo.h"
#include "videoitem.h"
#include "previewpicture.h"
#include "previewprovider.h"
#include "localservers.h"
#include "snapshotgrabber.h"
#include "videopreviewer.h"
#include "videotestkit.h"

using namespace VideoTestKit;

namespace {
// Waits for something to happen allow this much on a loaded machine.

bool hasPreview(const VideoItem *item)
{
    return !VideoPreviewer::instance()->getPreview(item->videoId()).isNull();
}

// Every message logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            s_lines->append(text);
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
} // namespace

class TestVideoItemExtras : public QObject
{
    Q_OBJECT

private:
    TestServer m_server;
    QTemporaryDir m_snapshots;

    QString rtsp(const char *mount) const
    {
        return QStringLiteral("rtsp://127.0.0.1:%1/live/%2").arg(m_server.rtspPort()).arg(QLatin1String(mount));
    }

    QString snapshotFolder() const { return m_snapshots.path() + QStringLiteral("/snapshot/video"); }

private slots:
    void initTestCase()
    {
        QVERIFY(!tenSecondClip().isEmpty());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        SettingManager::instance()->settings()->setSnapshotPath(m_snapshots.path());
    }

    void fileStatistics()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        item->setVideoUrl(fileUrl(tenSecondClip()));
        VideoInfo *info = item->videoInfo();
        QVERIFY(waitFor([info] { return info->videoCodec() == QLatin1String("h264"); }, kEventWaitMs));
        QCOMPARE(info->resolution(), QSize(320, 240));
        QVERIFY(waitFor([info] { return info->duration() == 10; }, kEventWaitMs));
        QCOMPARE(info->packetLossRate(), 0.0f);
        QVERIFY(info->audioCodec().isEmpty());
    }

    void liveRtspStatisticsAndDelay()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        item->setVideoUrl(rtsp("h264-aac"));
        VideoInfo *info = item->videoInfo();
        QVERIFY(waitFor([info] { return info->audioCodec() == QLatin1String("mp4a"); }, kEventWaitMs));
        QVERIFY(info->audioSampleRate() > 0);
        QVERIFY(waitFor([info] { return info->videoCodec() == QLatin1String("h264"); }, kEventWaitMs));
        QVERIFY(waitFor([info] { return info->codeRate() > 0; }, kEventWaitMs));
        // The probe ticks every 2 s against the stream's own RTSP server.
        QVERIFY(waitFor([item] { return item->networkDelay() < 3000; }, kEventWaitMs));
        QVERIFY(item->networkDelay() >= 0);
    }

    void snapshotToFileAndPreview()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        QCOMPARE(item->snapshotPath(), snapshotFolder());
        QVERIFY(QDir(snapshotFolder()).exists());
        item->setVideoUrl(fileUrl(tenSecondClip()));
        QVERIFY(waitFor([item] { return hasPreview(item); }, kEventWaitMs));

        item->snapshot(QString()); // nothing
        item->snapshot(QStringLiteral("东门/../入口-2026-12-07-10-00-00-000.png"));
        const QString expected = snapshotFolder() + QStringLiteral("/东门-..-入口-2026-12-07-10-00-00-000.png");
        QVERIFY2(waitFor([&] { return QFileInfo(expected).size() > 0; }, kEventWaitMs),
                 qPrintable(QDir(snapshotFolder()).entryList().join(QLatin1Char(','))));
        QCOMPARE(QImage(expected).size(), QSize(320, 240));

        item->snapshot(QStringLiteral("preview-only.png"), false);
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(snapshotFolder() + QStringLiteral("/preview-only.png")));
    }

    // The store keeps a stream's picture in I420 (1.5 bytes a pixel, not 4) and gives
    // the same picture as a conversion at the time it came would have.
    void previewKeepsTheCompactPicture()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        item->setVideoUrl(fileUrl(tenSecondClip()));
        QVERIFY(waitFor([item] { return hasPreview(item); }, kEventWaitMs));
        const QImage preview = VideoPreviewer::instance()->getPreview(item->videoId());
        QCOMPARE(preview.size(), QSize(320, 240));
        QCOMPARE(preview.format(), QImage::Format_RGB32);

        QByteArray i420(64 * 36 * 3 / 2, char(0));
        for (qsizetype i = 0; i < i420.size(); ++i)
            i420[i] = char((i * 37) % 251);
        const auto *bytes = reinterpret_cast<const uchar *>(i420.constData());
        const PreviewPicture picture = PreviewPicture::fromI420(bytes, QSize(64, 36));
        QCOMPARE(picture.byteCount(), i420.size());
        QCOMPARE(picture.toImage(), SnapshotGrabber::imageFromI420(bytes, QSize(64, 36)));
        QVERIFY(PreviewPicture::fromI420(bytes, QSize(63, 36)).isNull());
        const QString id = QStringLiteral("compact-%1").arg(QCoreApplication::applicationPid());
        VideoPreviewer::instance()->previewVideo(id);
        VideoPreviewer::instance()->update(id, picture);
        QCOMPARE(VideoPreviewer::instance()->getPreview(id), picture.toImage());
        std::unique_ptr<PreviewProvider> provider(VideoPreviewer::instance()->previewProvider());
        QSize size;
        QCOMPARE(provider->requestImage(id + QStringLiteral("###3"), &size, QSize(10, 10)), picture.toImage());
        QCOMPARE(size, QSize(10, 10));
        VideoPreviewer::instance()->removePreviewVideo(id);
    }

    // A snapshot asked before any stream, or while stopped, is taken from the first
    // picture; one still waiting when the item switches straight to another stream is
    // not written with that stream's pictures.
    void pendingSnapshotsAndNewStreams()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        item->snapshot(QStringLiteral("before-any-stream.png"));
        item->setVideoUrl(fileUrl(tenSecondClip()));
        const QString early = snapshotFolder() + QStringLiteral("/before-any-stream.png");
        QVERIFY(waitFor([&] { return QFileInfo(early).size() > 0; }, kEventWaitMs));
        QCOMPARE(QImage(early).size(), QSize(320, 240));

        item->setVideoUrl(QStringLiteral("rtsp://127.0.0.1:%1/refused").arg(LocalServers::freePort()));
        item->snapshot(QStringLiteral("of-the-refused-stream.png"));
        item->setVideoUrl(fileUrl(shortClip()));
        QVERIFY(waitFor([item] { return item->drawnFrameCount() > 0; }, kEventWaitMs));
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(snapshotFolder() + QStringLiteral("/of-the-refused-stream.png")));

        // A tile stops (empty address), is asked for a snapshot, and plays again.
        item->setVideoUrl(QString());
        item->snapshot(QStringLiteral("while-stopped.png"));
        item->setVideoUrl(fileUrl(tenSecondClip()));
        const QString stopped = snapshotFolder() + QStringLiteral("/while-stopped.png");
        QVERIFY(waitFor([&] { return QFileInfo(stopped).size() > 0; }, kEventWaitMs));
    }

    void recordingOfALiveStream()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        item->startRecording(QStringLiteral("/not-open.mp4")); // no stream: nothing
        const QString folder = item->recordingPath();
        QVERIFY(QDir(folder).exists());
        const QString name = QStringLiteral("cam-%1.mp4").arg(QCoreApplication::applicationPid());
        QFile::remove(folder + QLatin1Char('/') + name);

        item->setVideoUrl(rtsp("h264"));
        QVERIFY(waitFor([item] { return item->drawnFrameCount() > 0; }, kEventWaitMs));
        QVERIFY(!item->stopRecording()); // nothing was recording
        item->startRecording(QLatin1Char('/') + name);
        // The file starts with the next key frame; stopped a second of pictures later,
        // however late they come.
        const QString file = folder + QLatin1Char('/') + name;
        QVERIFY(waitFor([&] { return QFileInfo::exists(file); }, kEventWaitMs));
        const quint64 drawn = item->drawnFrameCount();
        QVERIFY(waitFor([&] { return item->drawnFrameCount() >= drawn + 25; }, kEventWaitMs));
        QVERIFY(item->stopRecording());
        QVERIFY(!item->stopRecording());
        item->snapshot(QStringLiteral("after-recording.png"));
        const QString snapshot = snapshotFolder() + QStringLiteral("/after-recording.png");
        QVERIFY(waitFor([&] { return QFileInfo(snapshot).size() > 0; }, kEventWaitMs));
        QVERIFY2(waitFor([&] { return QFileInfo(file).size() > 1000; }, kEventWaitMs),
                 qPrintable(QDir(folder).entryList().join(QLatin1Char(','))));
        QFile::remove(file);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/not-open.mp4")));
        item->setVideoUrl(QString());
        QVERIFY(!item->stopRecording()); // no stream
    }

    // A camera's user name and password and a play token stay out of the log.
    void streamAddressesReachTheLogMasked()
    {
        LogCapture log;
        {
            Scene scene;
            VideoItem *item = scene.addItem();
            item->setVideoUrl(QStringLiteral("rtsp://admin:s3cret@127.0.0.1:%1/live/h264?token=t0ken42&x=1")
                                  .arg(m_server.rtspPort()));
            QVERIFY(waitFor([item] { return item->status() == VideoItem::Opened; }, kEventWaitMs));
        }
        const QString text = log.text();
        QVERIFY2(text.contains(QLatin1String("startPlay")) && text.contains(QLatin1String("~VideoItem")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("s3cret")) && !text.contains(QLatin1String("t0ken42"))
                     && !text.contains(QLatin1String("admin")),
                 qPrintable(text));
        QVERIFY(text.contains(QLatin1String("/live/h264")));
    }

    // With decoding off a live stream without audio still reads Opened once the
    // library reached it; no picture comes until decoding is on.
    void openedWithDecodingOff()
    {
        Scene scene;
        VideoItem *item = scene.addItem();
        item->setEnableDecode(false);
        item->setVideoUrl(rtsp("h264"));
        QCOMPARE(item->status(), VideoItem::Opening);
        QVERIFY(waitFor([item] { return item->status() == VideoItem::Opened; }, kEventWaitMs));
        QVERIFY(!item->sourceValid());
        QCOMPARE(item->drawnFrameCount(), 0ull);
        item->setEnableDecode(true);
        QVERIFY(waitFor([item] { return item->drawnFrameCount() > 0; }, kEventWaitMs));
        QCOMPARE(item->status(), VideoItem::Opened);
    }
};

QTEST_MAIN(TestVideoItemExtras)
#include "tst_videoitemextras.moc"
