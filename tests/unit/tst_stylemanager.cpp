/*
 * StyleManager tests covering how a screen's pixel size is sorted into a resolution class, the
 * scale ratio for a class at a given logical dpi, how that ratio shrinks so the 1688 x 950 main
 * window fits the available area, and which signals fire when the screen, the panel or the primary
 * screen changes. Each manager gets a FakeScreen probe, and the tests drive it by editing
 * screen.current and then emitting the real primary screen's signals by hand. FakeScreen counts
 * its grabs, which lets a test tell a fresh measurement of the screen apart from a plain read of
 * stored values.
 */
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QtMath>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

#include "eventwait.h"
#include "framelesswindow.h"
#include "interface.h"
#include "offscreendesk.h"
#include "style.h"
#include "stylemanager.h"
#include "stylemanagerkit.h"

using namespace StyleManagerKit;

class TestStyleManager : public QObject
{
    Q_OBJECT

private slots:
    void screenClassTable_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("type");
        // Width and height are compared separately, so falling one pixel short in either dimension
        // drops the size a class.
        const int k8 = StyleManager::Style_8k, k4 = StyleManager::Style_4k, k2 = StyleManager::Style_2k;
        const int fhd = StyleManager::Style_1080P, hd = StyleManager::Style_720P, none = StyleManager::Style_Default;
        QTest::newRow("8k exact") << QSize(7680, 4320) << k8;
        QTest::newRow("8k one short in width") << QSize(7679, 4320) << k4;
        QTest::newRow("8k one short in height") << QSize(7680, 4319) << k4;
        // 7680 is wide enough for 8k, but 2160 is only 4k tall, so the height decides.
        QTest::newRow("wide but 4k tall") << QSize(7680, 2160) << k4;
        QTest::newRow("3840x2160") << QSize(3840, 2160) << k4;
        // The 4k width bound is 3656 rather than 3840; 3655 already falls to 2k.
        QTest::newRow("3656x2160") << QSize(3656, 2160) << k4;
        QTest::newRow("3655x2160") << QSize(3655, 2160) << k2;
        QTest::newRow("3656x2159") << QSize(3656, 2159) << k2;
        QTest::newRow("2560x1440") << QSize(2560, 1440) << k2;
        QTest::newRow("2559x1440") << QSize(2559, 1440) << fhd;
        QTest::newRow("2560x1439") << QSize(2560, 1439) << fhd;
        QTest::newRow("2560x1080") << QSize(2560, 1080) << fhd;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << fhd;
        QTest::newRow("1919x1080") << QSize(1919, 1080) << hd;
        QTest::newRow("1920x1079") << QSize(1920, 1079) << hd;
        QTest::newRow("1366x768") << QSize(1366, 768) << hd;
        QTest::newRow("1280x720") << QSize(1280, 720) << hd;
        QTest::newRow("1279x720") << QSize(1279, 720) << none;
        QTest::newRow("1280x719") << QSize(1280, 719) << none;
        QTest::newRow("1024x768") << QSize(1024, 768) << none;
        // A default QSize is invalid, so a failed grab ends in the default class.
        QTest::newRow("failed grab") << QSize() << none;
    }

    void screenClassTable()
    {
        QFETCH(QSize, pixels);
        QFETCH(int, type);
        QCOMPARE(int(StyleManager::classify(pixels)), type);
    }

    void scaleRatios_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("ratio");
        QTest::newRow("4k 96 dpi") << int(StyleManager::Style_4k) << 96.0 << 1.4;
        // The expected values fit base * (1 + (dpi / 96 - 1) / 2): 4k at 144 dpi gives 1.4 * 1.25
        // = 1.75, 1080P at 192 dpi gives 1.5, and 1080P at 72 dpi gives 0.875.
        QTest::newRow("4k 144 dpi") << int(StyleManager::Style_4k) << 144.0 << 1.75;
        QTest::newRow("8k") << int(StyleManager::Style_8k) << 96.0 << 2.8;
        QTest::newRow("2k") << int(StyleManager::Style_2k) << 96.0 << 1.05;
        QTest::newRow("1080P 192 dpi") << int(StyleManager::Style_1080P) << 192.0 << 1.5;
        QTest::newRow("720P") << int(StyleManager::Style_720P) << 96.0 << 0.8;
        QTest::newRow("default") << int(StyleManager::Style_Default) << 96.0 << 1.0;
        // An out-of-range class number falls back to a base of 1.0.
        QTest::newRow("unknown class") << 99 << 96.0 << 1.0;
        QTest::newRow("72 dpi") << int(StyleManager::Style_1080P) << 72.0 << 0.875;
    }

    void scaleRatios()
    {
        QFETCH(int, type);
        QFETCH(double, dpi);
        QFETCH(double, ratio);
        QCOMPARE(StyleManager::scaleRatioFor(type, dpi), ratio);
    }

    // A screen scaled by the toolkit is classed and scaled as the unscaled screen of its
    // logical size; text keeps its proportion to the boxes at every ratio.
    void scaledScreensLookLikeTheirLogicalSize_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("ratio");
        const int k4 = StyleManager::Style_4k, k2 = StyleManager::Style_2k;
        const int fhd = StyleManager::Style_1080P, hd = StyleManager::Style_720P;
        QTest::newRow("1920x1080 at 1") << QSize(1920, 1080) << 1.0 << fhd << 1.0;
        QTest::newRow("3840x2160 at 1") << QSize(3840, 2160) << 1.0 << k4 << 1.4;
        QTest::newRow("1366x768 at 1") << QSize(1366, 768) << 1.0 << hd << 0.8;
        // The class comes from pixels divided by the ratio: 1920x1080 at 1.25 is 1536x864 (720P),
        // 3840x2160 at 1.5 is 2560x1440 (2k), and 2560x1440 at 2 is 1280x720 (720P).
        QTest::newRow("1920x1080 at 1.25") << QSize(1920, 1080) << 1.25 << hd << 0.8;
        QTest::newRow("1920x1080 at 1.5") << QSize(1920, 1080) << 1.5 << hd << 0.8;
        QTest::newRow("2560x1440 at 1.5") << QSize(2560, 1440) << 1.5 << hd << 0.8;
        QTest::newRow("3840x2160 at 1.5") << QSize(3840, 2160) << 1.5 << k2 << 1.05;
        QTest::newRow("3840x2160 at 2") << QSize(3840, 2160) << 2.0 << fhd << 1.0;
        QTest::newRow("7680x4320 at 2") << QSize(7680, 4320) << 2.0 << k4 << 1.4;
        QTest::newRow("2560x1440 at 2") << QSize(2560, 1440) << 2.0 << hd << 0.8;
    }

    void scaledScreensLookLikeTheirLogicalSize()
    {
        QFETCH(QSize, pixels);
        QFETCH(double, devicePixelRatio);
        QFETCH(int, type);
        QFETCH(double, ratio);
        FakeScreen screen;
        // The fields are pixel size, logical dpi and device pixel ratio; the available area keeps
        // its default.
        screen.current = {pixels, 96.0, devicePixelRatio};
        StyleManager manager(screen.probe(), kNoUiConfig);
        QCOMPARE(int(manager.styleType()), type);
        QCOMPARE(manager.scaleRatio(), ratio);
        // At 96 dpi the font ratio equals the box ratio in every row.
        QCOMPARE(manager.fontScaleRatio(), ratio);
    }

    // Where the main window at its class's ratio would not fit the primary screen's
    // available area, the ratio shrinks until the 1688 x 950 design fits it; elsewhere the
    // class's ratio stands.
    void ratioFitsTheMainWindowIntoTheAvailableArea_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<double>("ratio");
        QTest::newRow("1920x1080 at 1, a 40-pixel panel") << QSize(1920, 1080) << 1.0 << QSize(1920, 1040) << 1.0;
        QTest::newRow("3840x2160 at 2, a panel") << QSize(3840, 2160) << 2.0 << QSize(1920, 1040) << 1.0;
        QTest::newRow("3840x2160 at 1, a panel") << QSize(3840, 2160) << 1.0 << QSize(3840, 2120) << 1.4;
        QTest::newRow("2560x1440 at 1.5") << QSize(2560, 1440) << 1.5 << QSize(1707, 960) << 0.8;
        QTest::newRow("1366x768 at 1") << QSize(1366, 768) << 1.0 << QSize(1366, 768) << 0.8;
        // The 720P ratio of 0.8 would make the window 760 tall, more than the 728 available, so
        // the ratio becomes 728 / 950 ≈ 0.766, and 1688 * 0.766 ≈ 1293 still fits the width.
        QTest::newRow("1366x768 at 1, a panel") << QSize(1366, 768) << 1.0 << QSize(1366, 728) << 728 / 950.0;
        QTest::newRow("1280x720 at 1") << QSize(1280, 720) << 1.0 << QSize(1280, 720) << 720 / 950.0;
        // The default class ratio of 1.0 is too wide for 1024, so the width limit 1024 / 1688 ≈
        // 0.607 wins; the height limit, 768 / 950 ≈ 0.808, is larger.
        QTest::newRow("1024x768 at 1") << QSize(1024, 768) << 1.0 << QSize(1024, 768) << 1024 / 1688.0;
        // The logical 960x540 gives two limits, 960 / 1688 ≈ 0.569 and 540 / 950 ≈ 0.568, and the
        // smaller one, the height's, is used.
        QTest::newRow("1920x1080 at 2") << QSize(1920, 1080) << 2.0 << QSize(960, 540) << 540 / 950.0;
        QTest::newRow("2256x1504 at 2") << QSize(2256, 1504) << 2.0 << QSize(1128, 752) << 1128 / 1688.0;
    }

    void ratioFitsTheMainWindowIntoTheAvailableArea()
    {
        QFETCH(QSize, pixels);
        QFETCH(double, devicePixelRatio);
        QFETCH(QSize, available);
        QFETCH(double, ratio);
        FakeScreen screen;
        screen.current = {pixels, 96.0, devicePixelRatio, available};
        StyleManager manager(screen.probe(), kNoUiConfig);
        QCOMPARE(manager.scaleRatio(), ratio);
        QCOMPARE(manager.fontScaleRatio(), ratio);
        // The window at that ratio fits unbounded, to the whole pixel it is given in.
        QVERIFY(qFloor(1688 * manager.scaleRatio() + 1e-9) <= available.width());
        QVERIFY(qFloor(950 * manager.scaleRatio() + 1e-9) <= available.height());
    }

    // A panel that comes or goes announces the ratios; a new primary screen is measured
    // and followed from then on, the old one no longer.
    void ratiosFollowTheAreaAndANewPrimaryScreen()
    {
        FakeScreen screen;
        screen.current.availableSize = QSize(1920, 1040);
        StyleManager manager(screen.probe(), kNoUiConfig);
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);
        QSignalSpy font(&manager, &StyleManager::fontScaleRatioChanged);
        QScreen *primary = QGuiApplication::primaryScreen();
        screen.current.availableSize = QSize(1920, 760);
        // The real primary screen's signal is emitted directly, and the manager reads the new area
        // back from the probe.
        emit primary->availableGeometryChanged(QRect(0, 0, 1920, 760));
        QCOMPARE(scale.count(), 1);
        QCOMPARE(font.count(), 1);
        // min(1.0, 1920 / 1688, 760 / 950) = 0.8.
        QCOMPARE(manager.scaleRatio(), 0.8);
        // An area change recomputes the ratio from the stored class without grabbing the screen
        // again.
        QCOMPARE(screen.grabs, 1); // the class stands: nothing to grab
        // An area that leaves the ratio as it was announces nothing.
        screen.current.availableSize = QSize(1900, 760);
        emit primary->availableGeometryChanged(QRect(0, 0, 1900, 760));
        QCOMPARE(scale.count(), 1);
        QCOMPARE(font.count(), 1);

        screen.current.pixelSize = QSize(3840, 2160);
        screen.current.availableSize = QSize(3840, 2160);
        // A new primary screen is grabbed again, and its 3840x2160 size makes the class 4k.
        emit qGuiApp->primaryScreenChanged(primary);
        QCOMPARE(screen.grabs, 2);
        QCOMPARE(manager.styleType(), StyleManager::Style_4k);
        // One geometry change gives exactly one grab, so the manager follows the screen through a
        // single connection.
        emit primary->geometryChanged(primary->geometry());
        QCOMPARE(screen.grabs, 3); // followed once, not twice
    }

    void constructionMeasuresOnceAndStartsInArMode()
    {
        FakeScreen screen;
        screen.current.pixelSize = QSize(3840, 2160);
        StyleManager manager(screen.probe(), kNoUiConfig);
        QCOMPARE(screen.grabs, 1);
        QCOMPARE(manager.styleType(), StyleManager::Style_4k);
        // A new manager starts in ARMode.
        QCOMPARE(manager.styleMode(), StyleManager::ARMode);
        QCOMPARE(manager.scaleRatio(), 1.4);
        QVERIFY(manager.style());
        // Style and interface are parented to the manager, so they are deleted with it.
        QCOMPARE(manager.style()->parent(), &manager);
        QCOMPARE(manager.interface()->parent(), &manager);
    }

    void ratiosFollowTheCurrentScreenOnEveryRead()
    {
        FakeScreen screen;
        StyleManager manager(screen.probe(), kNoUiConfig);
        QCOMPARE(manager.scaleRatio(), 1.0);
        screen.current.logicalDpi = 144.0;
        // The dpi is read on every call while the class stays as measured: 1.0 * (1 + (1.5 - 1) /
        // 2) = 1.25.
        QCOMPARE(manager.scaleRatio(), 1.25);
        QCOMPARE(manager.fontScaleRatio(), 1.25);
        QCOMPARE(screen.grabs, 1); // reading the ratios never grabs the screen
    }

    void remeasuringAnnouncesOnlyChangedRatios()
    {
        FakeScreen screen;
        StyleManager manager(screen.probe(), kNoUiConfig);
        QSignalSpy type(&manager, &StyleManager::styleTypeChanged);
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);
        QSignalSpy font(&manager, &StyleManager::fontScaleRatioChanged);

        screen.current.pixelSize = QSize(1366, 768);
        // calcResolution grabs the screen again and compares the new class and ratios with the old
        // ones.
        manager.calcResolution();
        QCOMPARE(manager.styleType(), StyleManager::Style_720P);
        QCOMPARE(type.count(), 1);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(font.count(), scale.count());

        manager.calcResolution(); // same screen: nothing changed, nothing to announce
        QCOMPARE(type.count(), 1);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(font.count(), 1);

        // Another class with the same ratio (a 4K screen at 96 dpi is 1.4, a 2K one at
        // 128 dpi as well): the class is news, the ratio is not.
        screen.current.pixelSize = QSize(3840, 2160);
        // 4k at 96 dpi gives 1.4 instead of 0.8, so the ratio is announced once more.
        manager.calcResolution();
        QCOMPARE(scale.count(), 2);
        screen.current.pixelSize = QSize(2560, 1440);
        // The dpi is chosen so that the 2k base of 1.05 multiplied by its dpi factor comes to 1.4.
        screen.current.logicalDpi = 96.0 * (1 + 2 * (1.4 / 1.05 - 1));
        manager.calcResolution();
        QCOMPARE(type.count(), 3);
        QCOMPARE(manager.scaleRatio(), 1.4);
        QCOMPARE(scale.count(), 2);
    }

    void writingTheSameClassAnnouncesOnlyTheRatios()
    {
        FakeScreen screen;
        StyleManager manager(screen.probe(), kNoUiConfig);
        QSignalSpy type(&manager, &StyleManager::styleTypeChanged);
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);
        QSignalSpy font(&manager, &StyleManager::fontScaleRatioChanged);
        // Writing the class the manager already holds emits no styleTypeChanged, but it still
        // announces both ratios.
        QVERIFY(manager.setProperty("styleType", int(StyleManager::Style_1080P)));
        QCOMPARE(type.count(), 0);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(font.count(), 1);
        QVERIFY(manager.setProperty("styleType", int(StyleManager::Style_8k)));
        QCOMPARE(type.count(), 1);
        QCOMPARE(manager.scaleRatio(), 2.8);
    }

    void styleModeNotifiesOnlyOnChange()
    {
        FakeScreen screen;
        StyleManager manager(screen.probe(), kNoUiConfig);
        QSignalSpy mode(&manager, &StyleManager::styleModeChanged);
        manager.setStyleMode(StyleManager::ClassicMode);
        manager.setStyleMode(StyleManager::ClassicMode);
        // The second call sets the same mode and emits nothing.
        QCOMPARE(mode.count(), 1);
        QCOMPARE(manager.styleMode(), StyleManager::ClassicMode);
    }

    void qmlFontBindingFollowsAScreenChange()
    {
        FakeScreen screen;
        StyleManager manager(screen.probe(), kNoUiConfig);
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("styleManager"), &manager);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject {\n"
                          "  property real pixel: 100 * styleManager.scaleRatio\n"
                          "  property real font: 10 * styleManager.fontScaleRatio\n}\n",
                          QUrl());
        QScopedPointer<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        // On the default screen the font ratio is 1.0, so the value is 10 * 1.0.
        QCOMPARE(item->property("font").toDouble(), 10.0);

        screen.current.pixelSize = QSize(3840, 2160);
        manager.calcResolution();
        // The bindings re-evaluate from the ratio signals: 100 * 1.4 and 10 * 1.4.
        QCOMPARE(item->property("pixel").toDouble(), 140.0);
        QCOMPARE(item->property("font").toDouble(), 14.0);
    }
};

QTEST_MAIN(TestStyleManager)
#include "tst_stylemanager.moc"
