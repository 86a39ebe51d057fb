// Recordings that never end silently: across a server that drops and comes back,
// at size and time limits (the recording goes on in the next file), with G.711
// audio kept as AAC; a recording without a picture leaves no file and says so; one
// that cannot be written does not start, and one whose disk fills up ends, says so on
// the callback thread and leaves a file that plays.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <QTest>

#include "eventwait.h"
#include "channelprobe.h"
#include "libZelkaExPlayer.h"
#include "localservers.h"
#include "privatemounts.h"
#include "rtspserver.h"
#include "testmedia.h"

namespace {

using Clock = ChannelProbe::Clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The files of one recording in the order they were made: name.mp4, name_1.mp4, ...
// (name: the start they share).
QStringList recordingFiles(const QString &folder, const QString &name)
{
    static const QRegularExpression numbered(QStringLiteral("_(\\d+)\\.mp4$"));
    QMap<int, QString> byNumber;
    for (const QString &file : QDir(folder).entryList({name + QStringLiteral("*.mp4")}, QDir::Files)) {
        const QRegularExpressionMatch match = numbered.match(file);
        byNumber.insert(match.hasMatch() ? match.captured(1).toInt() : 0, QDir(folder).filePath(file));
    }
    return byNumber.values();
}

// The report of the recording's end by a write error (the last one).
ChannelProbe::Event writeError(const ChannelProbe &probe)
{
    ChannelProbe::Event found;
    for (const ChannelProbe::Event &event : probe.events()) {
        if (event.type == CALLBACK_RECORD_WRITE_ERROR)
            found = event;
    }
    return found;
}

constexpr int kWriteError = CALLBACK_RECORD_WRITE_ERROR;

int startRecording(int channel, const QString &folder, const QString &name, int megabytes, int seconds)
{
    return libZelkaExPlayer_StartRecording(0, channel, QFile::encodeName(folder).constData(),
                                           QFile::encodeName(name).constData(), megabytes, seconds, 0, 1);
}

} // namespace

class TestPlayerRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(libZelkaExPlayer_Initialize(128), 0);
        QVERIFY(!TestMedia::h264WithG711().isEmpty());
    }

    void cleanupTestCase()
    {
        QCOMPARE(libZelkaExPlayer_Deinitialize(), 0);
        QCOMPARE(ChannelProbe::callbacksAfterClose(), 0);
    }

    // A camera with G.711 audio, a time limit of 2 s, and a server that goes away
    // for a while: the files follow one another and cover the time the camera was
    // there, each one playable with its sound.
    void recordingGoesOnAcrossDropsAndTimeLimits()
    {
#if defined(__SANITIZE_THREAD__)
        // The in-process camera's encoder cannot keep real time under ThreadSanitizer: its
        // pictures come late and its timestamps jump, so neither limits nor coverage hold.
        QSKIP("the test camera cannot keep real time under ThreadSanitizer");
#endif
        RtspServer cameras;
        QString error;
        QVERIFY2(cameras.start(0, &error), qPrintable(error));
        const quint16 port = cameras.port();
        QTemporaryDir dir;
        ChannelProbe probe;
        QVERIFY(probe.open(QStringLiteral("rtsp://127.0.0.1:%1/live/h264-pcma").arg(port)) > 0);
        QVERIFY(probe.waitForFrames(5, kEventWaitMs));
        QCOMPARE(startRecording(probe.id(), dir.path(), "gate.mp4", 1024, 2), 0);
        const auto started = Clock::now();
        // Waits for files, not for wall-clock time: a slowed machine (a sanitizer build)
        // makes the camera's 2 s of pictures take longer.
        const auto filesReach = [&](int count) {
            return probe.waitFor([&] { return recordingFiles(dir.path(), "gate").size() >= qsizetype(count); },
                                 kEventWaitMs);
        };
        QVERIFY(filesReach(2)); // the time limit was reached once
        QTest::qWait(500);

        cameras.stop();
        const auto dropped = Clock::now();
        const int framesAtDrop = probe.frames();
        QTest::qWait(1500);
        QVERIFY2(cameras.start(port, &error), qPrintable(error));
        QVERIFY(probe.waitForFrames(framesAtDrop + 5, kEventWaitMs));
        const auto back = Clock::now();
        QVERIFY(filesReach(4)); // a file after the drop, and the limit once more
        QTest::qWait(500);
        QCOMPARE(libZelkaExPlayer_StopRecording(0, probe.id()), 0);
        const auto stopped = Clock::now();

        const QStringList files = recordingFiles(dir.path(), "gate");
        QVERIFY2(files.size() >= 4, qPrintable(files.join(' ')));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), files.size());
        double covered = 0;
        for (const QString &file : files) {
            const TestMedia::MediaSummary media = TestMedia::summary(file);
            qInfo("%s: %.2f s, %d pictures, %d sound frames", qPrintable(QFileInfo(file).fileName()), media.duration,
                  media.videoFrames, media.audioFrames);
            QCOMPARE(media.videoCodec, QStringLiteral("h264"));
            QCOMPARE(media.audioCodec, QStringLiteral("aac"));
            QVERIFY2(media.videoFrames > 0 && media.audioFrames > 0, qPrintable(file));
            // The next file starts at the first key frame (one a second) after the limit; a
            // camera slowed down by a sanitizer build drops pictures and its key frames
            // come further apart.
            const double longest = 2.0 + 1.3 * ChannelProbe::slowdown();
            QVERIFY2(media.duration > 0 && media.duration < longest, qPrintable(QString::number(media.duration)));
            covered += media.duration;
        }
        // Each input loses at most the wait for its first key frame. The camera's time is
        // that of the pictures it sent (25 a second) while it was there.
        int pictures = 0;
        for (const ChannelProbe::Event &event : probe.events()) {
            const bool there = (event.at >= started && event.at <= dropped) || (event.at >= back && event.at <= stopped);
            pictures += there && event.type == CALLBACK_MEDIA_FRAME && event.media == ZELKA_MEDIA_VIDEO;
        }
        const double present = pictures / 25.0;
        qInfo("%.2f s recorded of %.2f s with a stream", covered, present);
        QVERIFY2(covered > present - 2.5 && covered < secondsBetween(started, stopped),
                 qPrintable(QStringLiteral("%1 of %2 s").arg(covered).arg(present)));
    }

    // A file read as fast as it decodes against a 1 MB limit: the next file always
    // starts at a key frame, no picture is lost between them and the sound is kept. The
    // title of 100 CJK characters (300 bytes) is cut to fit the file system's 255 bytes
    // in every file, numbered ones too, keeping the time stamp.
    void recordingSplitsAtItsSizeLimitAndKeepsEveryPicture()
    {
        QTemporaryDir dir;
        ChannelProbe probe;
        ChannelProbe::Options fast;
        fast.pace = false;
        fast.start = false;
        QVERIFY(probe.open(TestMedia::h264WithG711(), fast) > 0);
        const QString title(100, QChar(0x901A));
        const QString stamp = QStringLiteral("-2026-12-07-10-00-00-000");
        QCOMPARE(startRecording(probe.id(), dir.path(), QLatin1Char('/') + title + stamp + QStringLiteral(".mp4"), 1, 3600),
                 0);
        QCOMPARE(libZelkaExPlayer_StartPlayStream(0, probe.id(), 0, ZELKA_RENDER_YV12, 0), 0);
        QVERIFY(probe.waitForEvent(CALLBACK_STREAM_END, kEventWaitMs));
        QCOMPARE(libZelkaExPlayer_StopRecording(0, probe.id()), 0);

        const QStringList files = recordingFiles(dir.path(), title.left(70));
        QVERIFY2(files.size() >= 3, qPrintable(QDir(dir.path()).entryList(QDir::Files).join(' ')));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), files.size());
        QCOMPARE(QFileInfo(files.first()).fileName(), title.left(75) + stamp + QStringLiteral(".mp4"));
        int frames = 0;
        double duration = 0;
        for (const QString &file : files) {
            const QString name = QFileInfo(file).fileName();
            QVERIFY2(QFile::encodeName(name).size() <= 255 && name.startsWith(title.left(74)) && name.contains(stamp),
                     qPrintable(name));
            const TestMedia::MediaSummary media = TestMedia::summary(file);
            qInfo("%s: %.2f s, %d pictures, %lld bytes", qPrintable(name.right(30)), media.duration, media.videoFrames,
                  QFileInfo(file).size());
            QCOMPARE(media.audioCodec, QStringLiteral("aac"));
            QVERIFY(media.audioFrames > 0);
            QCOMPARE(media.videoFrames % 25, file == files.last() ? media.videoFrames % 25 : 0);
            frames += media.videoFrames;
            duration += media.duration;
            if (file != files.last())
                QVERIFY2(QFileInfo(file).size() >= 1024 * 1024, qPrintable(QString::number(QFileInfo(file).size())));
        }
        QCOMPARE(frames, 150);
        QVERIFY2(std::abs(duration - 6.0) < 0.3, qPrintable(QString::number(duration)));
    }

    // No key frame, no file: the stop says so. So does a stop with nothing to stop.
    void recordingWithoutAPictureLeavesNoFile()
    {
        QTemporaryDir dir;
        SilentServer silent;
        ChannelProbe probe;
        QVERIFY(probe.open(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(silent.port())) > 0);
        QCOMPARE(startRecording(probe.id(), dir.path(), "nothing.mp4", 1024, 3600), 0);
        QTest::qWait(300);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // An earlier file of that name is not emptied by a start that records nothing.
        QFile earlier(dir.filePath("nothing.mp4"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("kept");
        earlier.close();
        QCOMPARE(startRecording(probe.id(), dir.path(), "nothing.mp4", 1024, 3600), 0);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        QCOMPARE(QFileInfo(dir.filePath("nothing.mp4")).size(), 4);
        // A folder that cannot be made fails the start.
        QVERIFY(startRecording(probe.id(), dir.filePath("nothing.mp4/below"), "x.mp4", 1024, 3600) < 0);
    }

    // A folder that cannot be made (below a file) or written (a read-only file system,
    // which root cannot write either) fails the start and leaves nothing behind; the
    // stop that follows has nothing to report as recorded.
    void recordingIntoAFolderThatCannotBeWrittenDoesNotStart()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        ChannelProbe probe;
        ChannelProbe::Options fast;
        fast.pace = false;
        QVERIFY(probe.open(TestMedia::h264TenSeconds(), fast) > 0);
        QVERIFY(startRecording(probe.id(), dir.filePath("plain/record/video"), "x.mp4", 1024, 3600) < 0);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        if (!PrivateMounts::available())
            QSKIP("no private mount namespace: the read-only folder is not checked");
        PrivateMounts mounts;
        const QString locked = dir.filePath("locked");
        QVERIFY(QDir().mkpath(locked + "/record"));
        QVERIFY2(mounts.makeReadOnly(locked), qPrintable(mounts.errorString()));
        QVERIFY(startRecording(probe.id(), locked + "/record", "x.mp4", 1024, 3600) < 0);
        QVERIFY(startRecording(probe.id(), locked + "/record/video", "x.mp4", 1024, 3600) < 0);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        QCOMPARE(QDir(locked + "/record").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(probe.count(kWriteError), 0);
    }

    // A disk that fills up ends the recording by itself: the callback thread says so
    // once, also while nothing is decoded, the stop reports the loss, and the pictures
    // written before the disk filled play.
    void recordingOntoAFullDiskEndsAndWhatWasWrittenPlays()
    {
        if (!PrivateMounts::available())
            QSKIP("no private mount namespace for a small file system to fill up");
        QTemporaryDir dir;
        PrivateMounts mounts;
        const QString small = dir.filePath("small");
        // The clip's pictures come at about 1 MB a second in fragments of a second each:
        // one fragment fits, the second does not.
        QVERIFY2(mounts.mountSmallTmpfs(small, 1536), qPrintable(mounts.errorString()));
        ChannelProbe probe;
        ChannelProbe::Options fast;
        fast.pace = false;
        fast.start = false;
        QVERIFY(probe.open(TestMedia::h264WithG711(), fast) > 0);
        QCOMPARE(libZelkaExPlayer_SetEnableDecode(0, probe.id(), 0), 0);
        QCOMPARE(startRecording(probe.id(), small, "full.mp4", 1024, 3600), 0);
        QCOMPARE(libZelkaExPlayer_StartPlayStream(0, probe.id(), 0, ZELKA_RENDER_YV12, 0), 0);
        QVERIFY(probe.waitForEvent(kWriteError, kEventWaitMs));
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        QVERIFY(probe.waitForEvent(CALLBACK_STREAM_END, kEventWaitMs));
        QCOMPARE(probe.count(kWriteError), 1);
        // It says why, and that pictures were kept.
        QCOMPARE(writeError(probe).recordError, ENOSPC);
        QVERIFY(writeError(probe).recordSaved);
        probe.close();

        const QString file = QDir(small).filePath("full.mp4");
        QVERIFY(QFile::exists(file));
        const TestMedia::MediaSummary media = TestMedia::summary(file);
        qInfo("full.mp4: %lld bytes, %.2f s, %d pictures", QFileInfo(file).size(), media.duration, media.videoFrames);
        QCOMPARE(media.videoCodec, QStringLiteral("h264"));
        QVERIFY2(media.videoFrames >= 25 && media.videoFrames < 150, qPrintable(QString::number(media.videoFrames)));
        // Its first picture is the clip's first picture.
        QCOMPARE(TestMedia::firstPicture(file, "gray"), TestMedia::firstPicture(TestMedia::h264WithG711(), "gray"));

        // A disk with no room for the first second of pictures: nothing is kept, no file
        // is left, and the report says both.
        const QString tiny = dir.filePath("tiny");
        QVERIFY2(mounts.mountSmallTmpfs(tiny, 4), qPrintable(mounts.errorString()));
        ChannelProbe second;
        QVERIFY(second.open(TestMedia::h264WithG711(), fast) > 0);
        QCOMPARE(startRecording(second.id(), tiny, "nothing.mp4", 1024, 3600), 0);
        QCOMPARE(libZelkaExPlayer_StartPlayStream(0, second.id(), 0, ZELKA_RENDER_YV12, 0), 0);
        QVERIFY(second.waitForEvent(kWriteError, kEventWaitMs));
        QCOMPARE(writeError(second).recordError, ENOSPC);
        QVERIFY(!writeError(second).recordSaved);
        QVERIFY(libZelkaExPlayer_StopRecording(0, second.id()) < 0);
        second.close();
        QCOMPARE(QDir(tiny).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A folder that turns read-only while a camera is recorded (a disk remounted after an
    // error) ends the recording at its next file, after the camera came back: the report
    // says the folder could not be written, not that the disk is full, and that the first
    // file was kept, which plays.
    void recordingWhoseFolderTurnsReadOnlySaysWhy()
    {
        if (!PrivateMounts::available())
            QSKIP("no private mount namespace for a read-only folder");
        RtspServer cameras;
        QString error;
        QVERIFY2(cameras.start(0, &error), qPrintable(error));
        const quint16 port = cameras.port();
        QTemporaryDir dir;
        const QString folder = dir.filePath("video");
        ChannelProbe probe;
        QVERIFY(probe.open(QStringLiteral("rtsp://127.0.0.1:%1/live/h264").arg(port)) > 0);
        QVERIFY(probe.waitForFrames(5, kEventWaitMs));
        QCOMPARE(startRecording(probe.id(), folder, "gate.mp4", 1024, 3600), 0);
        const QString first = QDir(folder).filePath("gate.mp4");
        QVERIFY(probe.waitFor([&] { return QFileInfo(first).size() > 0; }, kEventWaitMs));
        PrivateMounts mounts;
        QVERIFY2(mounts.makeReadOnly(folder), qPrintable(mounts.errorString()));
        cameras.stop();
        QVERIFY2(cameras.start(port, &error), qPrintable(error));
        QVERIFY(probe.waitForEvent(kWriteError, kEventWaitMs));
        QCOMPARE(writeError(probe).recordError, EROFS);
        QVERIFY(writeError(probe).recordSaved);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
        probe.close();
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("gate.mp4")});
        QVERIFY(TestMedia::summary(first).videoFrames > 0);
    }

    // A live stream that is open but not played (stopped, as a tile stops it before it
    // closes) is still read, and still hears of its recording's end.
    void recordingThatFailsWhileTheStreamIsStoppedIsReported()
    {
        if (!PrivateMounts::available())
            QSKIP("no private mount namespace for a small file system to fill up");
        RtspServer cameras;
        QString error;
        QVERIFY2(cameras.start(0, &error), qPrintable(error));
        QTemporaryDir dir;
        PrivateMounts mounts;
        const QString small = dir.filePath("small");
        QVERIFY2(mounts.mountSmallTmpfs(small, 64), qPrintable(mounts.errorString()));
        ChannelProbe probe;
        QVERIFY(probe.open(QStringLiteral("rtsp://127.0.0.1:%1/live/h264-pcma").arg(cameras.port())) > 0);
        QVERIFY(probe.waitForFrames(1, kEventWaitMs));
        QCOMPARE(libZelkaExPlayer_StopPlayStream(0, probe.id()), 0);
        QCOMPARE(startRecording(probe.id(), small, "stopped.mp4", 1024, 3600), 0);
        QVERIFY(probe.waitForEvent(kWriteError, kEventWaitMs));
        QCOMPARE(probe.count(kWriteError), 1);
        QVERIFY(libZelkaExPlayer_StopRecording(0, probe.id()) < 0);
    }
};

QTEST_GUILESS_MAIN(TestPlayerRecording)
#include "tst_playerrecording.moc"
