/*
 * Unit tests for SnapshotGrabber, which takes I420 pictures from a decoding thread and turns them
 * into images. The first picture after construction, or after dropFileRequest, goes only to the
 * VideoPreviewer preview. A picture taken after request(name, true) is written once as a PNG in
 * the grabber's folder, and the outcome is reported through a FileResult carrying asked, saved,
 * path and failure. Each test gets a fresh temporary tree and a new item id, registered with the
 * VideoPreviewer singleton in init and removed in cleanup, so one test's preview never satisfies
 * another's checks. The helpers build flat one-colour I420 buffers and list the folder both
 * through Qt and as raw bytes.
 */
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "filesizelimit.h"
#include "snapshotgrabber.h"
#include "videopreviewer.h"

namespace {

// A tight I420 picture of one colour (BT.601 limited range).
std::vector<uchar> i420Picture(QSize size, uchar y, uchar u, uchar v)
{
    // Each chroma plane is halved in both directions with rounding up, so odd sizes still get a
    // last row and column: for 15x9 this gives 8 * 5 = 40 bytes per plane.
    const int chroma = ((size.width() + 1) / 2) * ((size.height() + 1) / 2);
    // The luma plane comes first at one byte per pixel, then the U and V planes, with no row
    // padding; for 32x18 the buffer is 576 + 144 + 144 = 864 bytes.
    std::vector<uchar> data(size_t(size.width() * size.height()), y);
    data.insert(data.end(), size_t(chroma), u);
    data.insert(data.end(), size_t(chroma), v);
    return data;
}

// With QDir's default filter, hidden files, subfolders and the dot entries are all left out of
// this list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// The names of a folder's entries as bytes, as the file system keeps them.
QList<QByteArray> rawFileNames(const QString &folder)
{
    QList<QByteArray> names;
    // readdir returns the names undecoded, so a name that is not valid UTF-8 stays visible here
    // instead of being altered by QString decoding.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that is missing or cannot be opened yields an empty list, which callers then see as
    // a count mismatch.
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

} // namespace

class TestSnapshotGrabber : public QObject
{
    Q_OBJECT

private:
    // Recreated in every init, so each test writes into its own empty tree; resetting the pointer
    // removes the previous tree.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_folder;
    int m_idCounter = 0;
    QString m_id;

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_folder = m_dir->filePath(QStringLiteral("snapshot/video"));
        // The counter makes each id unique, so a preview left behind under one id cannot answer
        // the next test's getPreview.
        m_id = QStringLiteral("item-%1").arg(++m_idCounter);
        // The item is registered with the singleton before any grabber exists; the preview checks
        // later read it back under this id.
        VideoPreviewer::instance()->previewVideo(m_id);
    }

    void cleanup() { VideoPreviewer::instance()->removePreviewVideo(m_id); }

    void conversionKeepsColoursAndOddSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("even") << QSize(64, 36);
        // 854 halves to a chroma width of 427, an odd row length for the U and V planes.
        QTest::newRow("854 wide") << QSize(854, 480);
    }

    void conversionKeepsColoursAndOddSizes()
    {
        QFETCH(QSize, size);
        // Both opposite corners are checked, so a wrong row or plane offset near the end of the
        // buffer shows up as a wrong colour.
        const std::vector<uchar> red = i420Picture(size, 81, 90, 240);
        const QImage image = SnapshotGrabber::imageFromI420(red.data(), size);
        QCOMPARE(image.size(), size);
        for (const QPoint &p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)}) {
            const QColor c = image.pixelColor(p);
            QVERIFY2(c.red() > 230 && c.green() < 25 && c.blue() < 25, qPrintable(c.name()));
        }
    }

    void oddSizesAreRefused()
    {
        // With an odd width and height, imageFromI420 is expected to return a null image even
        // though the buffer holds the rounded-up chroma planes.
        const std::vector<uchar> picture = i420Picture(QSize(15, 9), 81, 90, 240);
        QVERIFY(SnapshotGrabber::imageFromI420(picture.data(), QSize(15, 9)).isNull());
    }

    void firstPictureGoesToThePreviewOnly()
    {
        // A new grabber starts pending, because its first picture is owed to the preview.
        SnapshotGrabber grabber(m_id, m_folder);
        QVERIFY(grabber.isPending());
        // The spy watches the singleton, so it counts preview updates made for any id during this
        // test.
        QSignalSpy updated(VideoPreviewer::instance(), &VideoPreviewer::updateVideoPreview);
        const std::vector<uchar> picture = i420Picture(QSize(32, 18), 145, 54, 34);
        grabber.takePicture(picture.data(), QSize(32, 18), true);
        QVERIFY(!grabber.isPending());
        QCOMPARE(updated.count(), 1);
        QCOMPARE(VideoPreviewer::instance()->getPreview(m_id).size(), QSize(32, 18));
        // Serving the preview must not create the snapshot folder.
        QVERIFY(!QDir(m_folder).exists());
        // Once the pending flag has been consumed, a picture with no request behind it updates
        // nothing.
        grabber.takePicture(picture.data(), QSize(32, 18), true); // nothing pending
        QCOMPARE(updated.count(), 1);
    }

    void requestedSnapshotsAreWrittenOnce()
    {
        SnapshotGrabber grabber(m_id, m_folder);
        const std::vector<uchar> picture = i420Picture(QSize(32, 18), 41, 240, 110);
        // This picture consumes the pending preview, so the requests that follow are served by the
        // next picture.
        grabber.takePicture(picture.data(), QSize(32, 18), true);
        grabber.request(QString(), true); // ignored
        QVERIFY(!grabber.isPending());
        // Two requests are made before one picture arrives: only the later name is written, so a
        // newer request replaces one that has not been served.
        grabber.request(QStringLiteral("first.png"), true);
        grabber.request(QStringLiteral("东门-2026-12-07-10-00-00-000.png"), true);
        const SnapshotGrabber::FileResult saved = grabber.takePicture(picture.data(), QSize(32, 18), true);
        QVERIFY(saved.asked && saved.saved);
        QCOMPARE(saved.path, m_folder + QStringLiteral("/东门-2026-12-07-10-00-00-000.png"));
        QCOMPARE(filesIn(m_folder), QStringList{QStringLiteral("东门-2026-12-07-10-00-00-000.png")});
        QCOMPARE(grabber.lastSavedFile(), m_folder + QStringLiteral("/东门-2026-12-07-10-00-00-000.png"));
        QCOMPARE(QImage(grabber.lastSavedFile()).size(), QSize(32, 18));

        // With the second argument false, the next picture reports asked as false and the folder
        // still holds exactly one file.
        grabber.request(QStringLiteral("preview-only.png"), false);
        QVERIFY(!grabber.takePicture(picture.data(), QSize(32, 18), true).asked);
        QCOMPARE(filesIn(m_folder).size(), 1);
    }

    // Someone watching the folder sees the picture only complete: nothing is written to
    // the final name; a write that fails half-way (file size limit) leaves no file.
    void snapshotsAppearOnlyComplete()
    {
        // The folder is made first because inotify can only watch a directory that already exists.
        QVERIFY(QDir().mkpath(m_folder));
        // The descriptor is non-blocking, so the read below returns at once with the queued events
        // instead of waiting when there are none.
        const int watch = inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        // Modify and close-after-write events on files inside the watched folder carry the file's
        // name, so any write to the final name would appear in writtenNames.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(m_folder).constData(), IN_MODIFY | IN_CLOSE_WRITE) >= 0);
        SnapshotGrabber grabber(m_id, m_folder);
        // A null buffer with false still consumes the pending preview picture, so the following
        // picture serves the file request.
        grabber.takePicture(nullptr, QSize(16, 16), false); // the first picture, for the preview only
        const QString name = QStringLiteral("东门入口-2026-12-07-10-00-00-000.png");
        grabber.request(name, true);
        const std::vector<uchar> picture = i420Picture(QSize(640, 360), 81, 90, 240);
        grabber.takePicture(picture.data(), QSize(640, 360), true);
        QCOMPARE(filesIn(m_folder), QStringList{name});
        // Each event is a fixed header followed by len bytes of padded name; 64 KiB holds
        // everything one save queues.
        QByteArray events(64 * 1024, Qt::Uninitialized);
        const ssize_t length = ::read(watch, events.data(), size_t(events.size()));
        QStringList writtenNames;
        // The records vary in length, so the cursor advances by the header size plus each record's
        // name length.
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events.constData() + at);
            if (event->len > 0)
                writtenNames << QFile::decodeName(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        ::close(watch);
        // No write event may carry the final name, even though the file is now in the folder.
        QVERIFY2(!writtenNames.contains(name), qPrintable(writtenNames.join(',')));
        QCOMPARE(QImage(grabber.lastSavedFile()).size(), QSize(640, 360));

        // Noise compresses badly: far more than the 4 KiB the process may write to one file.
        std::vector<uchar> noise = picture;
        // A fixed-seed linear congruential generator makes the noise the same on every run; the
        // upper bits are kept because they vary more than the low ones.
        uint seed = 12345;
        for (uchar &value : noise)
            value = uchar((seed = seed * 1103515245u + 12345u) >> 16);
        grabber.request(QStringLiteral("cut-short.png"), true);
        // The limit applies to this process's writes, so the noise PNG fails part-way; it is
        // released right after the save so that later writes are not cut.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isSet());
        const SnapshotGrabber::FileResult cut = grabber.takePicture(noise.data(), QSize(640, 360), true);
        limit.release();
        // The item is told: the file it asked for was not saved, and not that the disk is
        // full (it is not).
        QVERIFY(cut.asked && !cut.saved);
        // The failure is WriteFailed rather than a disk-full failure, because the size limit
        // caused it.
        QCOMPARE(cut.failure, SaveFailure::WriteFailed);
        QCOMPARE(cut.path, m_folder + QStringLiteral("/cut-short.png"));
        // A failed save clears lastSavedFile instead of keeping the earlier snapshot's path.
        QCOMPARE(grabber.lastSavedFile(), QString());
        // Only the earlier complete file remains, so the cut write left nothing behind under any
        // listed name.
        QCOMPARE(filesIn(m_folder), QStringList{name});
    }

    // Names made of titles stay in the folder and fit the file system's limit on one name
    // (255 bytes of UTF-8) with the temporary file a save writes beside one it replaces (7
    // bytes more), so at most 248 bytes: a long title is cut between characters (never
    // inside a UTF-8 sequence or a surrogate pair, a letter with its combining marks), the
    // time stamp and the extension stay whole; ordinary names are kept as they are. Each
    // is written, and written again over itself.
    void namesStayInTheFolderAndFit_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");
        const QString stamp = QStringLiteral("-2026-12-07-10-00-00-000.png"); // 28 bytes: 220 left
        const QString cjk(1, QChar(0x901A)); // 3 bytes
        const QString emoji = QString::fromUcs4(U"\U0001F600"); // 4 bytes, a surrogate pair
        const QString accented = QStringLiteral("e\u0301"); // a letter and its combining mark, 3 bytes
        QTest::newRow("ordinary") << QStringLiteral("东门入口") + stamp << QStringLiteral("东门入口") + stamp;
        // Each slash becomes '-' and so do the leading dots, giving '---..-outside-cam.png': the
        // name can neither climb out of the folder nor start with a dot, while inner dots stay.
        QTest::newRow("a way out") << QStringLiteral("../../outside/cam.png") << QStringLiteral("---..-outside-cam.png");
        QTest::newRow("exactly the limit") << QString(220, QLatin1Char('b')) + stamp << QString(220, QLatin1Char('b')) + stamp;
        // 221 + 28 = 249 bytes, one over 248, so a single letter is cut.
        QTest::newRow("a byte past the limit") << QString(221, QLatin1Char('b')) + stamp
                                               << QString(220, QLatin1Char('b')) + stamp;
        // 255 bytes is the file system's own limit, yet 7 more bytes still have to go to leave
        // room for the temporary file.
        QTest::newRow("the file system's limit") << QString(227, QLatin1Char('b')) + stamp
                                                 << QString(220, QLatin1Char('b')) + stamp;
        // 100 three-byte characters make 300 bytes; only 73 fit whole in 220 (219 bytes), and the
        // spare byte stays unused rather than splitting a character.
        QTest::newRow("100 CJK characters") << cjk.repeated(100) + stamp << cjk.repeated(73) + stamp;
        QTest::newRow("300 ASCII letters") << QString(300, QLatin1Char('a')) + stamp << QString(220, QLatin1Char('a')) + stamp;
        // 1 + 54 * 4 = 217 bytes; the 55th would end at 221.
        QTest::newRow("emoji at the cut") << QStringLiteral("a") + emoji.repeated(70) + stamp
                                          << QStringLiteral("a") + emoji.repeated(54) + stamp;
        // Each pair is 1 + 2 = 3 bytes, so 73 pairs make 219; a lone 74th 'e' would fit at 220 but
        // is dropped because it cannot take its mark along.
        QTest::newRow("combining marks at the cut") << accented.repeated(100) + stamp << accented.repeated(73) + stamp;
        // There is no stamp to keep, so only the 4-byte '.png' stays whole, leaving 248 - 4 = 244
        // digits.
        QTest::newRow("numbers alone") << QString(300, QLatin1Char('1')) + QStringLiteral(".png")
                                       << QString(244, QLatin1Char('1')) + QStringLiteral(".png");
    }

    void namesStayInTheFolderAndFit()
    {
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        SnapshotGrabber grabber(m_id, m_folder);
        const std::vector<uchar> picture = i420Picture(QSize(16, 16), 128, 128, 128);
        QStringList paths;
        // The second round writes over the file the first round made, and both rounds must report
        // the same path.
        for (int round = 1; round <= 2; ++round) {
            grabber.request(requested, true);
            const SnapshotGrabber::FileResult result = grabber.takePicture(picture.data(), QSize(16, 16), true);
            QVERIFY2(result.saved, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(result.path)));
            QCOMPARE(QImage(result.path).size(), QSize(16, 16));
            paths << result.path;
        }
        QCOMPARE(paths, QStringList(2, m_folder + QLatin1Char('/') + expected));
        // The name as the file system holds it: at most 248 bytes, all of it UTF-8.
        const QList<QByteArray> names = rawFileNames(m_folder);
        // Exactly one entry is expected, so a leftover temporary file from either save would fail
        // the count.
        QCOMPARE(names.size(), 1);
        QVERIFY2(names.first().size() <= 248, qPrintable(QString::number(names.first().size())));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(names.first());
        QVERIFY(!utf8.hasError());
        QCOMPARE(decoded, expected);
        // The escaping case must leave nothing above the snapshot folder.
        QVERIFY(!QDir(m_dir->filePath(QStringLiteral("outside"))).exists());
    }

    void newStreamDropsAPendingFileSnapshot()
    {
        SnapshotGrabber grabber(m_id, m_folder);
        grabber.request(QStringLiteral("old-stream.png"), true);
        // Dropping the request empties the file request but leaves the preview owed.
        grabber.dropFileRequest();
        QVERIFY(grabber.isPending()); // the new stream's first picture still reaches the preview
        const std::vector<uchar> picture = i420Picture(QSize(16, 16), 128, 128, 128);
        grabber.takePicture(picture.data(), QSize(16, 16), true);
        // No file is written even though a picture arrived after the request.
        QVERIFY(filesIn(m_folder).isEmpty());
        QVERIFY(!VideoPreviewer::instance()->getPreview(m_id).isNull());
    }

    void unreadablePicturesWriteNothing()
    {
        SnapshotGrabber grabber(m_id, m_folder);
        grabber.request(QStringLiteral("gpu.png"), true);
        // Null data with false answers the file request as asked but not saved, and it consumes
        // the pending preview as well.
        const SnapshotGrabber::FileResult result = grabber.takePicture(nullptr, QSize(16, 16), false);
        QVERIFY(result.asked && !result.saved);
        QVERIFY(!grabber.isPending());
        QVERIFY(filesIn(m_folder).isEmpty());
        QVERIFY(grabber.lastSavedFile().isEmpty());
    }

    // A second thread takes pictures in a loop while this thread makes 200 requests over five
    // names, alternating true and false; every file left behind must carry a requested prefix and
    // extension.
    void requestsRaceWithPictures()
    {
        SnapshotGrabber grabber(m_id, m_folder);
        const std::vector<uchar> picture = i420Picture(QSize(8, 8), 128, 128, 128);
        std::atomic<bool> stop{false};
        // The lambda captures by reference; the grabber and the picture outlive the thread because
        // join runs before the scope ends.
        std::thread library([&]() {
            while (!stop.load())
                grabber.takePicture(picture.data(), QSize(8, 8), true);
        });
        for (int i = 0; i < 200; ++i)
            grabber.request(QStringLiteral("shot-%1.png").arg(i % 5), i % 2 == 0);
        stop.store(true);
        library.join();
        for (const QString &file : filesIn(m_folder))
            QVERIFY2(file.startsWith(QStringLiteral("shot-")) && file.endsWith(QStringLiteral(".png")), qPrintable(file));
    }

    // A folder that cannot be made (below a file) fails the write, which is told.
    void aFolderThatCannotBeMadeIsTold()
    {
        // A regular file is placed where the snapshot tree's first folder should be, so the
        // folders below it cannot be made.
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        SnapshotGrabber grabber(m_id, plain.fileName() + QStringLiteral("/snapshot/video"));
        grabber.request(QStringLiteral("nowhere.png"), true);
        const std::vector<uchar> picture = i420Picture(QSize(16, 16), 128, 128, 128);
        const SnapshotGrabber::FileResult result = grabber.takePicture(picture.data(), QSize(16, 16), true);
        QVERIFY(result.asked && !result.saved);
        QCOMPARE(result.failure, SaveFailure::FolderNotWritable);
        // The full intended path is still reported, so the item can say where the write was
        // attempted.
        QCOMPARE(result.path, plain.fileName() + QStringLiteral("/snapshot/video/nowhere.png"));
    }

    void folders()
    {
        QCOMPARE(SnapshotGrabber::snapshotFolderFor(QStringLiteral("/data/vss")), QStringLiteral("/data/vss/snapshot/video"));
        // An empty base falls back to the application's own directory.
        QCOMPARE(SnapshotGrabber::snapshotFolderFor(QString()),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/snapshot/video"));
        QCOMPARE(SnapshotGrabber::recordFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/record/video"));
    }
};

QTEST_MAIN(TestSnapshotGrabber)
#include "tst_snapshotgrabber.moc"
