/*
 * Checks VideoSnapItem, a QML item that fetches a compressed H.264 or H.265 snapshot over HTTP,
 * decodes it and draws it, falling back to a placeholder image. Every case builds windows and a
 * test server through the shared SnapScene, whose server is reset after each case, and compares
 * grabbed window pixels against either a placeholder rendered the same way or a reference decode.
 * SnapBodies makes the encoded test bodies once in initTestCase, and the cases then serve, refuse
 * or delay paths and wait on snapValid. The decoder functions getVideoInfo, decodeSnapPicture and
 * snapPreviewSize are also called directly, so a decode result can be checked apart from drawing.
 */
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "allocatortuning.h"
#include "eventwait.h"
#include "residentmemory.h"
#include "clientstartup.h"
#include "snapdecoder.h"
#include "snapscene.h"
#include "syntheticunits.h"
#include "videosnapitem.h"

namespace {

const QString kPlaceholder = QStringLiteral(":/zelka/res/img/homepage/no_snap.png");

// Mean absolute difference per channel over the region, both pictures as ARGB32.
double meanDifference(const QImage &a, const QImage &b, const QRect &region)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * region.width() * region.height());
}

// Each channel is compared on its own, and alpha is ignored. With the default of 24, (240, 10, 10)
// counts as near red, but (200, 0, 0) does not.
bool isNear(QRgb pixel, const QColor &colour, int tolerance = 24)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Builds what the item should show with no picture: the placeholder resource is scaled to the full
// size over a magenta fill, so the expected image blends in the same background the windows use.
QImage placeholderAt(const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(255, 0, 255)); // the window background shows through its alpha
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), QImage(kPlaceholder));
    painter.end();
    return picture;
}

// Parameter sets alone: the size is known, but there is no picture to decode.
QByteArray parameterSetsOnly(const QByteArray &body, bool h264)
{
    // Walks three-byte 00 00 01 start codes, relying on the standards' emulation prevention to
    // keep that pattern out of payloads. The first unit that is not a parameter set (H.264 types 7
    // and 8, H.265 types 32 to 34) ends the prefix. If no such unit exists, the result is empty.
    for (int i = 0; i + 3 < body.size(); ++i) {
        if (body[i] != 0 || body[i + 1] != 0 || body[i + 2] != 1)
            continue;
        const auto header = uint8_t(body[i + 3]);
        const bool parameterSet = h264 ? ((header & 0x1F) == 7 || (header & 0x1F) == 8)
                                       : (((header >> 1) & 0x3F) >= 32 && ((header >> 1) & 0x3F) <= 34);
        if (!parameterSet)
            return body.left(i > 0 && body[i - 1] == 0 ? i - 1 : i);
    }
    return {};
}

} // namespace

class TestVideoSnapItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void registeredForQml();
    void placeholderWithoutAddress();
    void pictureMatchesFfmpeg_data();
    void pictureMatchesFfmpeg();
    void serverSnapshotRoutes();
    void httpErrorKeepsWhatIsShown();
    void everyAssignmentFetches();
    void newAddressReplacesThePicture();
    void lateReplyOfAnOldAddressIsDropped();
    void failedDecodeKeepsThePreviousPicture();
    void unusedParameterSetDoesNotSizeThePicture();
    void emptyAddressBringsBackThePlaceholder();
    void fillModes();
    void repliesAreReleased();
    void releasedWhileDecoding();
    void pageOfSixtyDoesNotBlockTheGui();
    void largeSnapshotsAreKeptAsPreviews();

private:
    // Creates a window of the same size with the item filling it. Returns nullptr if the window is
    // never exposed, so each caller must QVERIFY the result before grabbing.
    VideoSnapItem *makeItem(int width, int height);
    QImage grab() { return m_window->grabWindow(); }

    SnapScene m_scene;
    QQuickWindow *m_window = nullptr;
    SnapBodies::Recipe m_red;
    SnapBodies::Recipe m_blue;
    SnapBodies::Recipe m_fullHd;
    SnapBodies::Recipe m_small;
    // One recipe per data row of pictureMatchesFfmpeg. Odd sizes and 4:4:4 chroma are included to
    // exercise cropping and conversion.
    QList<SnapBodies::Recipe> m_pictures;
};

void TestVideoSnapItem::initTestCase()
{
    // Called before any window exists, so every window in this run uses the software scene graph.
    SnapScene::useSoftwareSceneGraph();
    QString error;
    QVERIFY2(m_scene.start(&error), qPrintable(error));
    m_red = SnapBodies::recipe(QStringLiteral("h264"), 640, 360, QStringLiteral("yuv420p"), {}, QStringLiteral("color=c=red"));
    m_blue = SnapBodies::recipe(QStringLiteral("h265"), 640, 360, QStringLiteral("yuv420p"), {}, QStringLiteral("color=c=blue"));
    m_fullHd = SnapBodies::recipe(QStringLiteral("h264"), 1920, 1080);
    m_small = SnapBodies::recipe(QStringLiteral("h264"), 64, 64);
    m_pictures = {SnapBodies::recipe(QStringLiteral("h264"), 640, 360), SnapBodies::recipe(QStringLiteral("h265"), 640, 360),
                  SnapBodies::recipe(QStringLiteral("h264"), 642, 362), SnapBodies::recipe(QStringLiteral("h265"), 333, 197,
                                                                                          QStringLiteral("yuv444p"))};
    // All bodies are produced up front in one call, so a failure to encode stops the run here
    // rather than inside a case.
    QVERIFY2(SnapBodies::ensure(QList<SnapBodies::Recipe>{m_red, m_blue, m_fullHd, m_small} + m_pictures, &error), qPrintable(error));
    ClientStartup::registerQmlTypes();
}

void TestVideoSnapItem::cleanup()
{
    // Drops the served paths and the request log so that no case sees another's routes. The window
    // pointer is cleared so a stale one is never grabbed.
    m_scene.server().reset();
    m_window = nullptr;
}

VideoSnapItem *TestVideoSnapItem::makeItem(int width, int height)
{
    m_window = m_scene.window(width, height);
    auto *item = new VideoSnapItem(m_window->contentItem());
    item->setSize(QSizeF(width, height));
    if (!QTest::qWaitForWindowExposed(m_window))
        return nullptr;
    return item;
}

void TestVideoSnapItem::registeredForQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import an.video 1.0
        VideoSnapItem {
            fillMode: VideoSnapItem.PreserveAspectFit
            property int stretch: VideoSnapItem.Stretch
            property int fit: VideoSnapItem.PreserveAspectFit
        })",
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *item = qobject_cast<VideoSnapItem *>(object.data());
    QVERIFY(item);
    QCOMPARE(item->fillMode(), VideoSnapItem::PreserveAspectFit);
    // The enum values are fixed as QML sees them: Stretch is 0 and PreserveAspectFit is 1.
    QCOMPARE(object->property("stretch").toInt(), 0);
    QCOMPARE(object->property("fit").toInt(), 1);
    QVERIFY(!item->snapValid());
    QVERIFY(item->flags() & QQuickItem::ItemHasContents);
}

void TestVideoSnapItem::placeholderWithoutAddress()
{
    VideoSnapItem *item = makeItem(320, 180);
    QVERIFY(item);
    QVERIFY(meanDifference(grab(), placeholderAt(QSize(320, 180)), QRect(0, 0, 320, 180)) < 2.0);

    m_scene.server().clearRequestLog();
    QSignalSpy urlSpy(item, &VideoSnapItem::snapUrlChanged);
    // Assigning an empty address still signals the change but must send no request. The 100 ms
    // wait gives a wrongly issued fetch time to show up in the log.
    item->setSnapUrl(QString());
    QCOMPARE(urlSpy.count(), 1);
    QTest::qWait(100);
    QVERIFY(m_scene.server().requestLog().isEmpty());
    QVERIFY(!item->snapValid());
    QVERIFY(meanDifference(grab(), placeholderAt(QSize(320, 180)), QRect(0, 0, 320, 180)) < 2.0);
}

void TestVideoSnapItem::pictureMatchesFfmpeg_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_pictures.size(); ++i)
        QTest::newRow(qPrintable(m_pictures[i].name)) << i;
}

void TestVideoSnapItem::pictureMatchesFfmpeg()
{
    QFETCH(int, index);
    const SnapBodies::Recipe &recipe = m_pictures[index];
    const QImage expected = SnapBodies::decodedByFfmpeg(recipe);
    QVERIFY(!expected.isNull());
    const QString path = QStringLiteral("/snap/test/") + recipe.name;
    m_scene.serve(path, SnapBodies::contents(recipe));

    // The window is exactly the picture's size, so the grab and the reference decode can be
    // compared pixel for pixel.
    VideoSnapItem *item = makeItem(recipe.width, recipe.height);
    QVERIFY(item);
    QSignalSpy validSpy(item, &VideoSnapItem::snapValidChanged);
    item->setSnapUrl(path);
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    // Exactly one change, from false to true. A second emission would mean the picture was decoded
    // or shown twice.
    QCOMPARE(validSpy.count(), 1);
    const QImage shown = grab();
    QCOMPARE(shown.size(), expected.size());
    const double difference = meanDifference(shown, expected, expected.rect());
    // The threshold of 1.5 per channel allows for rounding differences in colour conversion and
    // scaling, not for a wrong or shifted picture.
    QVERIFY2(difference < 1.5, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void TestVideoSnapItem::serverSnapshotRoutes()
{
    // The seeded channels' own snapshot addresses, H.264 and H.265.
    VideoSnapItem *item = makeItem(320, 180);
    QVERIFY(item);
    // These paths are not served by the case itself but come from the scene's seeded channels.
    for (const QString &path : {QStringLiteral("/snap/101.h264"), QStringLiteral("/snap/102.h265")}) {
        item->setSnapUrl(path);
        // Validity drops at once on assignment, before any reply arrives.
        QVERIFY(!item->snapValid());
        QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
        // A mean difference above 10 from the placeholder shows that a real picture was drawn.
        QVERIFY(meanDifference(grab(), placeholderAt(QSize(320, 180)), QRect(0, 0, 320, 180)) > 10.0);
        const QList<TestServerRequest> log = m_scene.server().requestLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().path, path);
        // The snapshot fetch must carry no token header.
        QVERIFY(log.last().header("token").isEmpty()); // a plain GET, no token
    }

    // Moved to another window, the picture comes back: the old window's texture held its
    // only copy.
    QQuickWindow other;
    other.setColor(QColor(255, 0, 255));
    other.resize(320, 180);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    item->setParentItem(other.contentItem());
    // Reparenting to a new window must redraw the picture there. The magenta window colour matches
    // placeholderAt, so the comparison has the same basis as in the scene's windows.
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(other.grabWindow(), placeholderAt(QSize(320, 180)), QRect(0, 0, 320, 180)) > 10.0,
                             kEventWaitMs);
    delete item;
}

void TestVideoSnapItem::httpErrorKeepsWhatIsShown()
{
    VideoSnapItem *item = makeItem(640, 360);
    QVERIFY(item);
    m_scene.refuse(QStringLiteral("/snap/missing.h264"), 404);
    item->setSnapUrl(QStringLiteral("/snap/missing.h264"));
    // Waits until the refused request has actually been made, then gives the error reply 200 ms to
    // be handled before the state is checked.
    QTRY_COMPARE_WITH_TIMEOUT(m_scene.requestsFor(QStringLiteral("/snap/missing.h264")), 1, kEventWaitMs);
    QTest::qWait(200);
    QVERIFY(!item->snapValid());
    // With nothing shown yet, a 404 leaves the placeholder in place.
    QVERIFY(meanDifference(grab(), placeholderAt(QSize(640, 360)), QRect(0, 0, 640, 360)) < 2.0);

    m_scene.serve(QStringLiteral("/snap/red.h264"), SnapBodies::contents(m_red));
    item->setSnapUrl(QStringLiteral("/snap/red.h264"));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    QVERIFY(isNear(grab().pixel(320, 180), Qt::red));

    m_scene.refuse(QStringLiteral("/snap/gone.h264"), 500);
    item->setSnapUrl(QStringLiteral("/snap/gone.h264"));
    QTRY_COMPARE_WITH_TIMEOUT(m_scene.requestsFor(QStringLiteral("/snap/gone.h264")), 1, kEventWaitMs);
    QTest::qWait(200);
    QVERIFY(!item->snapValid());
    QVERIFY(isNear(grab().pixel(320, 180), Qt::red)); // the previous picture stays
}

void TestVideoSnapItem::everyAssignmentFetches()
{
    VideoSnapItem *item = makeItem(320, 180);
    QVERIFY(item);
    const QString path = QStringLiteral("/snap/201.h265");
    QSignalSpy urlSpy(item, &VideoSnapItem::snapUrlChanged);
    QSignalSpy validSpy(item, &VideoSnapItem::snapValidChanged);
    item->setSnapUrl(path);
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    item->setSnapUrl(path);
    // Reassigning the same address clears validity and fetches again, so the item does not compare
    // with the old value.
    QVERIFY(!item->snapValid()); // the same address counts as new
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    QCOMPARE(urlSpy.count(), 2);
    // snapValid changes three times: true, then false on the reassignment, then true again.
    QCOMPARE(validSpy.count(), 3);
    QCOMPARE(m_scene.requestsFor(path), 2);

    // updateSnap refetches the current address without emitting snapUrlChanged.
    item->updateSnap();
    QTRY_COMPARE_WITH_TIMEOUT(m_scene.requestsFor(path), 3, kEventWaitMs);
    QCOMPARE(urlSpy.count(), 2);
}

void TestVideoSnapItem::newAddressReplacesThePicture()
{
    m_scene.serve(QStringLiteral("/snap/red.h264"), SnapBodies::contents(m_red));
    m_scene.serve(QStringLiteral("/snap/blue.h265"), SnapBodies::contents(m_blue));
    VideoSnapItem *item = makeItem(640, 360);
    QVERIFY(item);
    item->setSnapUrl(QStringLiteral("/snap/red.h264"));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    QVERIFY(isNear(grab().pixel(100, 100), Qt::red));

    item->setSnapUrl(QStringLiteral("/snap/blue.h265"));
    QVERIFY(!item->snapValid());
    // Invalid now, but the red picture stays drawn until the blue one replaces it.
    QVERIFY(isNear(grab().pixel(100, 100), Qt::red)); // until the new one is decoded
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    QVERIFY(isNear(grab().pixel(100, 100), Qt::blue));
}

void TestVideoSnapItem::lateReplyOfAnOldAddressIsDropped()
{
    // This path answers late. The 1200 ms wait below outlasts the delay, so the red reply does
    // arrive while the check runs.
    m_scene.serve(QStringLiteral("/snap/slow-red.h264"), SnapBodies::contents(m_red), 700);
    m_scene.serve(QStringLiteral("/snap/blue.h265"), SnapBodies::contents(m_blue));
    VideoSnapItem *item = makeItem(640, 360);
    QVERIFY(item);
    item->setSnapUrl(QStringLiteral("/snap/slow-red.h264"));
    QTRY_COMPARE_WITH_TIMEOUT(m_scene.requestsFor(QStringLiteral("/snap/slow-red.h264")), 1, kEventWaitMs);
    item->setSnapUrl(QStringLiteral("/snap/blue.h265"));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    QVERIFY(isNear(grab().pixel(100, 100), Qt::blue));
    QTest::qWait(1200); // the slow red answer arrives meanwhile
    // The stale red reply must neither clear validity nor repaint the item.
    QVERIFY(item->snapValid());
    QVERIFY(isNear(grab().pixel(100, 100), Qt::blue));
}

void TestVideoSnapItem::failedDecodeKeepsThePreviousPicture()
{
    // The red body cut to its parameter sets alone gives a stream that reports a size but has
    // nothing to decode.
    const QByteArray undecodable = parameterSetsOnly(SnapBodies::contents(m_red), true);
    QVERIFY(!undecodable.isEmpty());
    const video_info_t info = getVideoInfo(reinterpret_cast<const uint8_t *>(undecodable.constData()), int(undecodable.size()));
    QCOMPARE(info.width, 640); // it parses ...
    QVERIFY(decodeSnapPicture(undecodable, info).isNull()); // ... but holds no picture

    const QString path = QStringLiteral("/snap/changing.h264");
    m_scene.serve(path, SnapBodies::contents(m_red));
    VideoSnapItem *item = makeItem(640, 360);
    QVERIFY(item);
    item->setSnapUrl(path);
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);

    m_scene.serve(path, undecodable);
    QSignalSpy validSpy(item, &VideoSnapItem::snapValidChanged);
    // Refetches the same path, which now serves the undecodable body.
    item->updateSnap();
    QTRY_VERIFY_WITH_TIMEOUT(!item->snapValid(), kEventWaitMs);
    // Exactly one change, from true to false: a failed decode clears validity without clearing the
    // picture.
    QCOMPARE(validSpy.count(), 1);
    QVERIFY(isNear(grab().pixel(320, 180), Qt::red));
}

// A small picture whose parameter sets are followed by one it does not use (another id),
// claiming 8192 x 4352: the picture is kept at the size the decoder made (16 KB), not
// scaled up to the claim (136 MB).
void TestVideoSnapItem::unusedParameterSetDoesNotSizeThePicture()
{
    SyntheticUnits::H264Sps claim;
    claim.id = 1;
    // By the H.264 macroblock arithmetic, (511 + 1) × 16 = 8192 wide and (271 + 1) × 16 = 4352
    // high.
    claim.widthInMbsMinus1 = 511;
    claim.heightInMapUnitsMinus1 = 271;
    QByteArray body = SnapBodies::contents(m_small);
    const int picture = body.indexOf(QByteArray::fromHex("00000165")); // the key picture's unit
    QVERIFY(picture > 0);
    // The extra SPS, with id 1, goes just before the key picture's unit, after the parameter sets
    // the picture refers to.
    body.insert(picture, SyntheticUnits::body({SyntheticUnits::h264SpsUnit(claim)}));
    const video_info_t info = getVideoInfo(reinterpret_cast<const uint8_t *>(body.constData()), int(body.size()));
    // getVideoInfo reports the last SPS it meets, even though no picture uses it.
    QCOMPARE(QSize(info.width, info.height), QSize(8192, 4352)); // what the parameter sets claim
    const QImage kept = decodeSnapPicture(body, info);
    QCOMPARE(kept.size(), QSize(64, 64));
    // 64 × 64 × 4 bytes is 16 KB, one ARGB32 picture at the decoded size.
    QCOMPARE(kept.sizeInBytes(), qsizetype(64 * 64 * 4));

    m_scene.serve(QStringLiteral("/snap/claim.h264"), body);
    VideoSnapItem *item = makeItem(320, 180);
    QVERIFY(item);
    item->setSnapUrl(QStringLiteral("/snap/claim.h264"));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
}

void TestVideoSnapItem::emptyAddressBringsBackThePlaceholder()
{
    m_scene.serve(QStringLiteral("/snap/red.h264"), SnapBodies::contents(m_red));
    VideoSnapItem *item = makeItem(320, 180);
    QVERIFY(item);
    item->setSnapUrl(QStringLiteral("/snap/red.h264"));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    QVERIFY(isNear(grab().pixel(10, 10), Qt::red));
    item->setSnapUrl(QString());
    // Clearing the address drops validity at once and repaints the placeholder without waiting for
    // the network.
    QVERIFY(!item->snapValid());
    QVERIFY(meanDifference(grab(), placeholderAt(QSize(320, 180)), QRect(0, 0, 320, 180)) < 2.0);
}

void TestVideoSnapItem::fillModes()
{
    m_scene.serve(QStringLiteral("/snap/full.h264"), SnapBodies::contents(m_fullHd));
    VideoSnapItem *item = makeItem(600, 500);
    QVERIFY(item);
    // With no picture yet, the implicit size follows the item's size.
    QCOMPARE(item->implicitWidth(), 600.0);
    QCOMPARE(item->implicitHeight(), 500.0);
    QSignalSpy fillSpy(item, &VideoSnapItem::fillModeChanged);
    item->setFillMode(VideoSnapItem::PreserveAspectFit);
    // Setting the same mode a second time emits nothing.
    item->setFillMode(VideoSnapItem::PreserveAspectFit);
    QCOMPARE(fillSpy.count(), 1);
    item->setSnapUrl(QStringLiteral("/snap/full.h264"));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);

    // The picture spans the width at its aspect ratio from the top edge.
    QCOMPARE(item->implicitWidth(), 600.0);
    // A 1920 × 1080 picture fitted to a width of 600 gets a height of 600 × 1080 / 1920 = 337.5.
    QCOMPARE(item->implicitHeight(), 337.5);
    QImage shown = grab();
    // Row 330 lies inside the 337.5-pixel picture and row 345 lies below it. The magenta tolerance
    // is tight, 2, so any drawn pixel fails the below-picture check.
    QVERIFY(!isNear(shown.pixel(300, 330), QColor(255, 0, 255), 8));
    QVERIFY(isNear(shown.pixel(300, 345), QColor(255, 0, 255), 2)); // background below
    QVERIFY(isNear(shown.pixel(300, 490), QColor(255, 0, 255), 2));

    item->setFillMode(VideoSnapItem::Stretch);
    // Stretch fills the whole item, so the implicit height goes back to 500 and the bottom row
    // becomes picture.
    QCOMPARE(item->implicitHeight(), 500.0);
    shown = grab();
    QVERIFY(!isNear(shown.pixel(300, 490), QColor(255, 0, 255), 8));

    // A new item size moves the picture with it.
    item->setFillMode(VideoSnapItem::PreserveAspectFit);
    item->setWidth(300);
    QCOMPARE(item->implicitWidth(), 300.0);
    // At a width of 300, the fitted height is 300 × 1080 / 1920 = 168.75.
    QCOMPARE(item->implicitHeight(), 168.75);
}

void TestVideoSnapItem::repliesAreReleased()
{
    VideoSnapItem *item = makeItem(160, 90);
    QVERIFY(item);
    // Ten assignments in quick succession, none of them served explicitly. Only the last counts,
    // and every earlier reply must still be deleted.
    for (int i = 0; i < 10; ++i)
        item->setSnapUrl(QStringLiteral("/snap/%1.h264").arg(300 + i));
    QTRY_VERIFY_WITH_TIMEOUT(item->snapValid(), kEventWaitMs);
    // Replies are found as QObject children of the item, so none may outlive their request.
    QTRY_COMPARE_WITH_TIMEOUT(item->findChildren<QNetworkReply *>().size(), 0, kEventWaitMs);
}

void TestVideoSnapItem::releasedWhileDecoding()
{
    m_scene.serve(QStringLiteral("/snap/full.h264"), SnapBodies::contents(m_fullHd));
    m_window = m_scene.window(320, 180);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Waits grow by 15 ms, from 0 to 165 ms, so the deletion lands at a different stage in each
    // round. The case passes if nothing crashes.
    for (int round = 0; round < 12; ++round) {
        auto *item = new VideoSnapItem(m_window->contentItem());
        item->setSize(QSizeF(320, 180));
        item->setSnapUrl(QStringLiteral("/snap/full.h264"));
        // Released at different moments: before the reply, during and after the decode.
        QTest::qWait(round * 15);
        delete item;
    }
    auto *last = new VideoSnapItem(m_window->contentItem());
    last->setSnapUrl(QStringLiteral("/snap/full.h264"));
    // Deferred deletion while a fetch is pending. The 300 ms wait lets the delete run and any
    // reply arrive afterwards.
    last->deleteLater();
    QTest::qWait(300);
}

void TestVideoSnapItem::pageOfSixtyDoesNotBlockTheGui()
{
    constexpr int kColumns = 5;
    constexpr int kItems = 60;
    // A grid of 5 × 12 tiles of 128 × 72, giving a 640 × 864 window.
    m_window = m_scene.window(kColumns * 128, kItems / kColumns * 72);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    std::vector<VideoSnapItem *> items;
    for (int i = 0; i < kItems; ++i) {
        auto *item = new VideoSnapItem(m_window->contentItem());
        item->setPosition(QPointF(i % kColumns * 128, i / kColumns * 72));
        item->setSize(QSizeF(128, 72));
        items.push_back(item);
    }
    // The window's own set-up (first frame, shaders) is not the snapshots' doing.
    QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
    // One swapped frame before the timing starts keeps first-frame costs out of the measured
    // pauses.
    m_window->requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(swapped.count() > 0, kEventWaitMs);

    // The longest pause of the GUI thread's event loop while the page loads.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // The gap between 5 ms ticks measures how long the event loop was held. A 300 ms decode on the
    // GUI thread would show as a gap of about 300 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.restart());
    });
    QElapsedTimer loading;
    loading.start();
    sinceTick.start();
    ticker.start();
    for (int i = 0; i < kItems; ++i)
        items[size_t(i)]->setSnapUrl(QStringLiteral("/snap/%1.%2").arg(1000 + i).arg(i % 2 ? QStringLiteral("h265") : QStringLiteral("h264")));
    const auto allValid = [&] { return std::all_of(items.begin(), items.end(), [](VideoSnapItem *item) { return item->snapValid(); }); };
    QTRY_VERIFY_WITH_TIMEOUT(allValid(), kEventWaitMs);
    const qint64 loadMs = loading.elapsed();
    m_window->requestUpdate();
    QTest::qWait(50);
    ticker.stop();
    qInfo("page of %d snapshots shown in %lld ms; longest GUI pause %lld ms", kItems, loadMs, longestPause);
    // A hang, not a figure (a loaded machine pauses a second now and then; the figure is
    // the benchmark's): decoding the page on the GUI thread would hold it far longer.
    QVERIFY2(longestPause < kEventWaitMs / 3, qPrintable(QStringLiteral("GUI thread paused for %1 ms").arg(longestPause)));

    const QImage page = grab();
    const QImage placeholder = placeholderAt(QSize(128, 72));
    for (int i = 0; i < kItems; ++i) {
        const QRect tile(i % kColumns * 128, i / kColumns * 72, 128, 72);
        // Each tile is compared on its own, and the tile index names the failing one.
        QVERIFY2(meanDifference(page.copy(tile), placeholder, QRect(0, 0, 128, 72)) > 10.0, qPrintable(QString::number(i)));
    }
}

// A snapshot the server sends is a preview: a picture that really is 8192 x 4352, the largest
// taken (a flat colour, a few KB of H.264 or H.265), is kept at 1920 x 1020, not at 136 MB, and items
// showing such pictures hold a few megabytes each (20 of them within 300 MB). Smaller
// pictures keep their size (pictureMatchesFfmpeg, unusedParameterSetDoesNotSizeThePicture).
void TestVideoSnapItem::largeSnapshotsAreKeptAsPreviews()
{
    const QStringList fast = {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    const QString green = QStringLiteral("color=c=green");
    const QList<SnapBodies::Recipe> vast = {
        SnapBodies::recipe(QStringLiteral("h264"), 8192, 4352, QStringLiteral("yuv420p"), fast, green),
        SnapBodies::recipe(QStringLiteral("h265"), 8192, 4352, QStringLiteral("yuv420p"), fast, green)};
    QString error;
    QVERIFY2(SnapBodies::ensure(vast, &error), qPrintable(error));
    for (const SnapBodies::Recipe &recipe : vast) {
        const QByteArray body = SnapBodies::contents(recipe);
        const video_info_t info = getVideoInfo(reinterpret_cast<const uint8_t *>(body.constData()), int(body.size()));
        // The declared size here is real, unlike in unusedParameterSetDoesNotSizeThePicture.
        QCOMPARE(QSize(info.width, info.height), QSize(8192, 4352));
        const QImage kept = decodeSnapPicture(body, info);
        // Scaled to a height of 1080 would give a width of 8192 × 1080 / 4352, about 2032, which
        // is over 1920. So the width is capped at 1920, giving a height of 4352 × 1920 / 8192 =
        // 1020.
        QCOMPARE(kept.size(), QSize(1920, 1020));
        // The ffmpeg colour green is (0, 128, 0), not Qt::green.
        QVERIFY(isNear(kept.pixel(960, 510), QColor(0, 128, 0)));
        m_scene.serve(QStringLiteral("/snap/vast/") + recipe.name, body);
    }
    // Scaled down, the aspect ratio is kept.
    QCOMPARE(snapPreviewSize(QSize(3840, 2160)), QSize(1920, 1080));
    // Portrait pictures are capped by height: 2160 × 1080 / 3840 = 607.5, which truncates to 607.
    QCOMPARE(snapPreviewSize(QSize(2160, 3840)), QSize(607, 1080));
    QCOMPARE(snapPreviewSize(QSize(1920, 1080)), QSize(1920, 1080));

    // Memory as the client's allocator setting keeps it (freed decoder tables go back to
    // the system); it holds for the rest of the process, so this case runs last.
    AllocatorTuning::apply();
    // More items than pictures decode at once: each decode holds its picture at full size
    // (about 50 MB at 8192 x 4352) until it is scaled, and a page of them all at once
    // took gigabytes for a moment.
    constexpr int kItems = 8;
    m_window = m_scene.window(kItems * 160, 90);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Takes the resident baseline and resets the peak before any item is made. A peak of 0 or less
    // means it is unavailable, and that check is skipped below.
    const qint64 before = residentBytes();
    const qint64 peakBefore = resetPeakResidentBytes();
    std::vector<VideoSnapItem *> items;
    for (int i = 0; i < kItems; ++i) {
        auto *item = new VideoSnapItem(m_window->contentItem());
        item->setPosition(QPointF(i * 160, 0));
        item->setSize(QSizeF(160, 90));
        // Items alternate between the H.264 and the H.265 body.
        item->setSnapUrl(QStringLiteral("/snap/vast/") + vast[i % vast.size()].name);
        items.push_back(item);
    }
    // The pictures decode one after another: each one shown is an event of its own, given
    // the usual wait (a loaded machine takes seconds per 8192 x 4352 picture).
    const auto shown = [&items] {
        return int(std::count_if(items.begin(), items.end(), [](VideoSnapItem *item) { return item->snapValid(); }));
    };
    // Waits for one more item at a time, each with a full kEventWaitMs, rather than one timeout
    // for all eight.
    for (int count = shown(); count < kItems; count = shown())
        QTRY_VERIFY2_WITH_TIMEOUT(shown() > count, qPrintable(QStringLiteral("%1 of %2 shown").arg(count).arg(kItems)),
                                  kEventWaitMs);
    QVERIFY(isNear(grab().pixel(80, 45), QColor(0, 128, 0)));
    const qint64 grown = residentBytes() - before;
    // Kept for 160 x 90, not at 1920 x 1020 (7.5 MB each).
    QVERIFY2(grown < kItems * 3 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB more").arg(grown >> 20)));
    if (peakBefore > 0) {
        const qint64 peakGrown = peakResidentBytes() - peakBefore;
        QVERIFY2(peakGrown < 300 * 1024 * 1024, qPrintable(QStringLiteral("a peak of %1 MB more").arg(peakGrown >> 20)));
    }

    // Each is kept just large enough to cover the 160 x 90 it is drawn at (in steps of 64
    // pixels). Grown, an item fetches its picture again; shrunk, it keeps the one it has.
    QCOMPARE(snapPreviewSize(QSize(8192, 8192), QSize(192, 128)), QSize(192, 192));
    // A request larger than the cap is held to the 1920 × 1080 preview.
    QCOMPARE(snapPreviewSize(QSize(3840, 2160), QSize(4000, 4000)), QSize(1920, 1080));
    // A picture smaller than the request is never scaled up.
    QCOMPARE(snapPreviewSize(QSize(320, 180), QSize(640, 360)), QSize(320, 180));
    m_scene.server().clearRequestLog();
    // Shrinking the last item must not refetch. Growing the first to 640 × 360 must refetch once,
    // so after a second the log holds exactly one request.
    items.back()->setSize(QSizeF(80, 45));
    items.front()->setSize(QSizeF(640, 360));
    QTRY_VERIFY_WITH_TIMEOUT(!m_scene.server().requestLog().isEmpty(), kEventWaitMs);
    QTest::qWait(1000);
    QCOMPARE(m_scene.server().requestLog().size(), 1);
}

QTEST_MAIN(TestVideoSnapItem)
#include "tst_videosnapitem.moc"
