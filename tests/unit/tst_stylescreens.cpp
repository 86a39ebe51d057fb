// The scale ratio of the windows on a desk of two screens: the followed window's screen,
// full screen through a change of ratio, a desk with no screen, the main window moved and
// dragged across the screens, and a popup laid out for its own screen.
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

class TestStyleScreens : public QObject
{
    Q_OBJECT

private slots:
    // On a real desk of two screens (1920 x 1080 and 1600 x 900, the second a 720P one):
    // once a window is followed, its screen decides the class and the ratio, wherever it
    // goes; a new primary no longer does. Without a followed window, the primary decides.
    void ratioFollowsTheFollowedWindowsScreen()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        StyleManager manager(screenProbe(), kNoUiConfig);
        StyleManager primaryOnly(screenProbe(), kNoUiConfig);
        QCOMPARE(manager.scaleRatio(), 1.0);
        FramelessWindow window;
        window.resize(400, 300);
        manager.followWindow(&window);
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);
        QSignalSpy font(&manager, &StyleManager::fontScaleRatioChanged);

        window.setPosition(rightDesk.x() + 100, rightDesk.y() + 100);
        QCOMPARE(manager.screen(), right);
        QCOMPARE(manager.styleType(), StyleManager::Style_720P);
        QCOMPARE(manager.scaleRatio(), 0.8);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(font.count(), 1);
        window.setPosition(rightDesk.x() + 200, rightDesk.y() + 150); // the same screen
        QCOMPARE(scale.count(), 1);

        // The right screen grows its width: still 720P at 0.8, nothing to announce. The
        // primary one's ratio does not move either.
        const QJsonObject leftScreen = OffscreenDesk::screen(left->name(), leftDesk);
        OffscreenDesk::setScreens({leftScreen, OffscreenDesk::screen(right->name(), rightDesk.adjusted(0, 0, 100, 0))});
        QTRY_COMPARE(right->geometry().width(), rightDesk.width() + 100);
        QCOMPARE(manager.scaleRatio(), 0.8);
        QCOMPARE(scale.count(), 1);
        QSignalSpy primaryScale(&primaryOnly, &StyleManager::scaleRatioChanged);
        OffscreenDesk::setScreens({OffscreenDesk::screen(left->name(), leftDesk.adjusted(0, 0, 80, 0)),
                                   OffscreenDesk::screen(right->name(), rightDesk)});
        QTRY_COMPARE(left->geometry().width(), leftDesk.width() + 80);
        QCOMPARE(primaryOnly.scaleRatio(), 1.0);
        QCOMPARE(primaryScale.count(), 0);

        // A new primary: the followed window's screen still decides; the other manager
        // follows the primary.
        OffscreenDesk::makePrimary(right);
        QCOMPARE(manager.scaleRatio(), 0.8);
        QCOMPARE(primaryOnly.screen(), right);
        QCOMPARE(primaryOnly.scaleRatio(), 0.8);
        OffscreenDesk::makePrimary(left);

        // The right screen goes: the window comes back on the left one, laid out for it.
        OffscreenDesk::setScreens({leftScreen});
        QTRY_COMPARE(manager.screen(), left);
        QCOMPARE(manager.styleType(), StyleManager::Style_1080P);
        QCOMPARE(manager.scaleRatio(), 1.0);
        QCOMPARE(scale.count(), 2);
        QCOMPARE(font.count(), 2);
    }

    // A window sized by the ratio, as the main window is, full screen on the right screen
    // while that screen takes a larger resolution: it covers the new screen whatever the
    // new ratio makes of its size, and comes back at the new ratio's size, inside it.
    void fullScreenWindowThroughARatioChange()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        StyleManager manager(screenProbe(), kNoUiConfig);
        QQmlEngine engine;
        QString error;
        const std::unique_ptr<FramelessWindow> window =
            qmlWindow(engine, manager,
                      "  minimumWidth: 1688 * styleManager.scaleRatio\n"
                      "  minimumHeight: 950 * styleManager.scaleRatio\n"
                      "  width: minimumWidth\n  height: minimumHeight\n",
                      &error);
        QVERIFY2(window, qPrintable(error));
        manager.followWindow(window.get());
        window->setPosition(rightDesk.topLeft() + QPoint(20, 20));
        QCOMPARE(manager.scaleRatio(), 0.8);
        QCOMPARE(window->size(), QSize(1350, 760));
        window->show();
        window->displayFullScreen();
        QCOMPARE(window->geometry(), QRect(rightDesk.topLeft(), rightDesk.size() + QSize(1, 1)));

        const QRect larger(rightDesk.topLeft(), QSize(1920, 1080));
        OffscreenDesk::setScreens({OffscreenDesk::screen(left->name(), leftDesk),
                                   OffscreenDesk::screen(right->name(), larger)});
        QTRY_COMPARE_WITH_TIMEOUT(manager.scaleRatio(), 1.0, kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(larger.topLeft(), larger.size() + QSize(1, 1)),
                                  kEventWaitMs);
        QTest::qWait(50);
        QCOMPARE(window->geometry(), QRect(larger.topLeft(), larger.size() + QSize(1, 1)));

        window->displayNormal();
        QCOMPARE(window->size(), QSize(1688, 950));
        QVERIFY(larger.contains(window->geometry()));
    }

    // With no screen at all the layout stays: the class and the ratio of the screen the
    // followed window was on, not those of an empty measurement (1.0, which grew the main
    // window from 1350 x 760 to 1688 x 950).
    void ratioStaysWithoutAnyScreen()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        StyleManager manager(screenProbe(), kNoUiConfig);
        FramelessWindow window;
        window.resize(400, 300);
        manager.followWindow(&window);
        window.setPosition(rightDesk.topLeft() + QPoint(100, 100));
        QCOMPARE(manager.scaleRatio(), 0.8);
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);

        OffscreenDesk::setScreens({});
        QTest::qWait(50);
        QCOMPARE(manager.styleType(), StyleManager::Style_720P);
        QCOMPARE(manager.scaleRatio(), 0.8);
        QCOMPARE(scale.count(), 0);
    }

    // The main window, laid out for its screen, on a desk of a 1920 x 1080 screen and a
    // 1600 x 900 one to its right. Along the boundary lies a band (top left x 1076 to 1245)
    // where the size for one screen puts the window's centre on the other: a move there,
    // x and y changed together, leaves it laid out for its screen and moves it inside that
    // screen; a move well onto the other screen lays it out once for that one, in one step
    // (never a mixed size), inside it; a walk across the band in 10 px steps lays it out
    // once; leaving full screen comes back laid out as it was; without any screen nothing
    // changes size.
    void mainWindowAcrossTwoScreens()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        StyleManager manager(screenProbe(), kNoUiConfig);
        QQmlEngine engine;
        QString error;
        const std::unique_ptr<FramelessWindow> window = mainWindow(engine, manager, &error);
        QVERIFY2(window, qPrintable(error));
        window->centreInAvailableArea();
        QCOMPARE(window->geometry(), QRect(116, 65, 1688, 950));
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);
        QList<QSize> sizesSeen;
        for (auto sizeSignal : {&QWindow::widthChanged, &QWindow::heightChanged})
            connect(window.get(), sizeSignal, this, [&] { sizesSeen << window->size(); });

        // Steps of a drag: the window goes where it is moved, and comes back inside its
        // screen only once it rests.
        window->setPosition(1150, 60);
        window->setPosition(1240, 90);
        QCOMPARE(window->geometry(), QRect(1240, 90, 1688, 950));
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(232, 90, 1688, 950), kEventWaitMs);
        QCOMPARE(scale.count(), 0);
        window->setPosition(1150, 60);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(232, 60, 1688, 950), kEventWaitMs);
        QCOMPARE(scale.count(), 0);

        window->setPosition(2000, 80);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(manager.screen(), right);
        QCOMPARE(window->geometry(), QRect(2000, 80, 1350, 760));
        QCOMPARE(window->minimumSize(), QSize(1350, 760));
        QCOMPARE(sizesSeen, QList<QSize>({QSize(1350, 760), QSize(1350, 760)}));

        // Into the band from the right: still laid out for the right, inside it.
        window->setPosition(1160, 70);
        QCOMPARE(scale.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(rightDesk.x(), 70, 1350, 760), kEventWaitMs);

        for (int x = 1260; x >= 1060; x -= 10)
            window->setPosition(x, 80);
        QCOMPARE(scale.count(), 2);
        QCOMPARE(manager.screen(), left);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(232, 80, 1688, 950), kEventWaitMs);

        window->setPosition(2000, 100);
        QCOMPARE(scale.count(), 3);
        window->displayFullScreen();
        QCOMPARE(window->geometry(), QRect(rightDesk.topLeft(), rightDesk.size() + QSize(1, 1)));
        window->displayNormal();
        QCOMPARE(scale.count(), 3);
        QCOMPARE(window->geometry(), QRect(2000, 100, 1350, 760));

        sizesSeen.clear();
        OffscreenDesk::setScreens({});
        QTest::qWait(50);
        QCOMPARE(manager.scaleRatio(), 0.8);
        QCOMPARE(window->geometry(), QRect(2000, 100, 1350, 760));
        QVERIFY(sizesSeen.isEmpty());
    }

    // The main window dragged by the window manager over the same desk: while the button is
    // held it goes wherever it is put, at the size it had, on no screen but its own and never
    // pulled back, also when the hand rests in the band; once it has rested after the drop it
    // is laid out once for the screen its centre lies on and stays exactly where it was
    // dropped if it fits there, or is moved inside, at the size laid out for that screen.
    void mainWindowDraggedAcrossTwoScreens()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        StyleManager manager(screenProbe(), kNoUiConfig);
        QQmlEngine engine;
        QString error;
        const std::unique_ptr<DraggedWindow> window = mainWindow<DraggedWindow>(
            engine, manager, &error, "  captionArea: Qt.rect(450, 0, width - 900, 30)\n", "DraggedWindow");
        QVERIFY2(window, qPrintable(error));
        window->centreInAvailableArea();
        QSignalSpy scale(&manager, &StyleManager::scaleRatioChanged);
        QList<QSize> sizesSeen;
        for (auto sizeSignal : {&QWindow::widthChanged, &QWindow::heightChanged})
            connect(window.get(), sizeSignal, this, [&] { sizesSeen << window->size(); });

        window->press(QPoint(844, 15));
        for (const QPoint &step : {QPoint(600, 65), QPoint(1150, 60), QPoint(1600, 65), QPoint(2016, 65)})
            window->setPosition(step);
        QTest::qWait(400); // longer than any rest
        QCOMPARE(window->geometry(), QRect(2016, 65, 1688, 950));
        QCOMPARE(manager.screen(), left);
        QCOMPARE(scale.count(), 0);
        window->drop();
        // Judged once it has rested: a window manager may still move it.
        QCOMPARE(manager.screen(), left);
        QTRY_COMPARE_WITH_TIMEOUT(manager.screen(), right, kEventWaitMs);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(window->geometry(), QRect(2016, 65, 1350, 760));
        QCOMPARE(sizesSeen, QList<QSize>({QSize(1350, 760), QSize(1350, 760)}));
        QTest::qWait(400);
        QCOMPARE(window->geometry(), QRect(2016, 65, 1350, 760));

        // Back, the hand resting in the band on the way.
        window->press(QPoint(675, 12));
        window->setPosition(1240, 90);
        QTest::qWait(400);
        QCOMPARE(window->geometry(), QRect(1240, 90, 1350, 760));
        QCOMPARE(scale.count(), 1);
        window->setPosition(116, 65);
        window->drop();
        QTRY_COMPARE_WITH_TIMEOUT(manager.screen(), left, kEventWaitMs);
        QCOMPARE(scale.count(), 2);
        QCOMPARE(window->geometry(), QRect(116, 65, 1688, 950));

        // Dropped hanging off its screen: moved inside it just as far as needed once it
        // rests, not at the drop (a window manager may still carry it).
        window->press(QPoint(844, 15));
        window->setPosition(300, 200);
        QRect atTheDrop;
        connect(window->systemDrag(), &SystemDrag::finished, this, [&] { atTheDrop = window->geometry(); });
        window->drop();
        QCOMPARE(atTheDrop, QRect(300, 200, 1688, 950));
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(),
                                  QRect(leftDesk.right() + 1 - 1688, leftDesk.bottom() + 1 - 950, 1688, 950),
                                  kEventWaitMs);
        QCOMPARE(scale.count(), 2);

        // Moved onto the right screen by the window manager (not a drag), which then puts an
        // older size back: once it rests it lies inside, at the size laid out for the right
        // screen, not squeezed into it at the size it happened to have.
        window->setPosition(2000, 60);
        QCOMPARE(window->size(), QSize(1350, 760));
        window->resize(1688, 950);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(2000, 60, 1350, 760), kEventWaitMs);

        // A window put wholly inside its screen stays exactly there.
        for (const QPoint &place : {QPoint(2100, 100), QPoint(2170, 140), QPoint(1921, 60)}) {
            window->setPosition(place);
            QTest::qWait(400);
            QCOMPARE(window->geometry(), QRect(place, QSize(1350, 760)));
        }
        QCOMPARE(scale.count(), 3);
    }

    // A window of its own over the main window (the alarm playback) is laid out for the
    // screen it is on: opened over the main window it takes that screen's size; left open
    // on one screen while the main window goes to the other, it keeps its size and place
    // there; opened again, it comes over the main window at that screen's size.
    void popupLaidOutForItsOwnScreen()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        StyleManager manager(screenProbe(), kNoUiConfig);
        QQmlEngine engine;
        QString error;
        const std::unique_ptr<FramelessWindow> owner = mainWindow(engine, manager, &error);
        QVERIFY2(owner, qPrintable(error));
        owner->setPosition(rightDesk.topLeft() + QPoint(40, 20));
        const std::unique_ptr<FramelessWindow> popup = qmlWindow(
            engine, manager,
            "  readonly property real ratio: { styleManager.scaleRatio; return styleManager.scaleRatioOn(onScreen); }\n"
            "  layoutSize: Qt.size(860 * ratio, 560 * ratio)\n",
            &error);
        QVERIFY2(popup, qPrintable(error));
        QCOMPARE(popup->size(), QSize(860, 560)); // made on the primary

        popup->placeOver(owner.get(), false);
        const QRect ownerPlace = owner->geometry();
        QCOMPARE(popup->geometry(), QRect(ownerPlace.x() + (1350 - 688) / 2, ownerPlace.y() + (760 - 448) / 2, 688, 448));
        const QRect corner(rightDesk.right() + 1 - 688, rightDesk.bottom() + 1 - 448, 688, 448);
        popup->setPosition(corner.topLeft());

        owner->setPosition(60, 60);
        QCOMPARE(manager.scaleRatio(), 1.0);
        QTest::qWait(400);
        QCOMPARE(popup->geometry(), corner);

        popup->placeOver(owner.get(), true);
        QCOMPARE(popup->geometry(), QRect(60 + (1688 - 860) / 2, 60 + (950 - 560) / 2, 860, 560));
    }
};

QTEST_MAIN(TestStyleScreens)
#include "tst_stylescreens.moc"
