// The screen a frameless window is on: its available area on a desk of several screens, a
// changing desk, and where a window is placed while it is mapped.
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "eventwait.h"
#include "framelesswindow.h"
#include "framelesswindowkit.h"
#include "offscreendesk.h"
#include "windowscreen.h"

using namespace FramelessWindowKit;

class TestWindowScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qmlRegisterType<FramelessWindow>("an.window", 1, 0, "FramelessWindow");
    }

    // A desk of two screens, the second beside the primary and lower: a window knows the
    // screen its centre is on, full screen covers that screen, and a window left outside
    // every screen comes back inside its own.
    void windowsOnTheSecondScreen()
    {
        if (QGuiApplication::screens().size() < 2)
            QSKIP("needs the offscreen platform with two screens");
        QScreen *second = QGuiApplication::screens().at(1);
        const QRect desk = second->geometry();
        const QRect area = second->availableGeometry();
        RecordingWindow window;
        QSignalSpy areaChanges(&window, &FramelessWindow::availableAreaChanged);
        window.setGeometry(desk.x() + 300, desk.y() + 100, 400, 300);
        QCOMPARE(window.availableArea(), area);
        QCOMPARE(areaChanges.count(), 1);
        window.setX(desk.x() + 20); // still on the second screen: no news
        QCOMPARE(areaChanges.count(), 1);

        window.displayFullScreen();
        QCOMPARE(window.geometry(), QRect(desk.topLeft(), desk.size() + QSize(1, 1)));
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(desk.x() + 20, desk.y() + 100, 400, 300));

        // Its centre past the desk's right edge: the nearest screen is its own; full screen
        // covers that one and the way back lands inside it.
        window.setGeometry(desk.right() + 400, desk.y() + 100, 400, 300);
        QCOMPARE(window.availableArea(), area);
        window.displayFullScreen();
        QCOMPARE(window.geometry().topLeft(), desk.topLeft());
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(area.right() + 1 - 400, desk.y() + 100, 400, 300));

        // Back on the primary screen.
        window.setGeometry(100, 100, 400, 300);
        QCOMPARE(window.availableArea(), QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(areaChanges.count(), 2);

    }

    // Two monitors on a real X server (two-monitors.sh: A 1920 x 1080, the primary, and
    // B 1600 x 1200 right of it, in screen pixels): each one's available area leaves out the
    // window manager's work area of the current desktop (one rectangle for the whole desk),
    // read from the root window and followed as it changes; where a panel window says where
    // it lies, only the monitor it lies on loses its strip; with no work area, the whole
    // monitor.
    void workAreaOfEachMonitor()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || screens.size() != 2)
            QSKIP("needs the X11 platform on a desk of two monitors (two-monitors.sh)");
        const auto setProperty = [](const QStringList &where, const QString &name, const QString &values) {
            return QProcess::execute(QStringLiteral("xprop"), where + QStringList{"-f", name, "32c", "-set", name, values})
                   == 0;
        };
        const auto setRoot = [&setProperty](const QString &name, const QString &values) {
            return setProperty({"-root"}, name, values);
        };
        QScreen *a = QGuiApplication::primaryScreen();
        QScreen *b = screens.at(screens.at(0) == a ? 1 : 0);
        const qreal ratio = a->devicePixelRatio();
        // A rectangle given in screen pixels, in the desk's logical pixels: each monitor keeps
        // its origin, its pixels count `ratio` times.
        const auto logical = [ratio](QScreen *screen, const QRect &pixels) {
            const QPoint origin = screen->geometry().topLeft();
            return QRect(origin + (pixels.topLeft() - origin) / ratio, pixels.size() / ratio);
        };
        QCOMPARE(a->geometry(), logical(a, QRect(0, 0, 1920, 1080)));
        RecordingWindow onA; // laid out for its monitor: kept inside its area once it rests
        onA.setGeometry(QRect(a->geometry().topLeft() + QPoint(20, 20), QSize(300, 200)));
        onA.setLayoutSize(QSize(300, 200));
        RecordingWindow onB;
        onB.setGeometry(QRect(b->geometry().topLeft() + QPoint(20, 20), QSize(300, 200)));
        QCOMPARE(onB.windowScreen()->screen(), b);
        QSignalSpy areaOfA(&onA, &FramelessWindow::availableAreaChanged);

        // A task bar 26 pixels high along A's bottom, on the first of two desktops, named
        // before the client started (Qt gave each monitor whole then); no panel window says
        // where it lies, so the taller B is cut at the same height.
        QCOMPARE(onA.availableArea(), logical(a, QRect(0, 0, 1920, 1054)));
        QCOMPARE(onB.availableArea(), logical(b, QRect(1920, 0, 1600, 1054)));
        onA.setY(a->geometry().bottom() - 100);
        QTRY_COMPARE_WITH_TIMEOUT(onA.geometry().bottom(), onA.availableArea().bottom(), kEventWaitMs);
        onA.centreInAvailableArea();
        QVERIFY(qAbs(onA.geometry().center().y() - onA.availableArea().center().y()) <= 1);

        // The bar itself, a window along A's bottom that reserves the strip (as icewm's task
        // bar does); the window manager names its work area again as it comes.
        auto bar = std::make_unique<QWindow>();
        bar->setFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        bar->setGeometry(logical(a, QRect(0, 1054, 1920, 26)));
        bar->create();
        QVERIFY(setProperty({"-id", QString::number(bar->winId())}, "_NET_WM_STRUT", "0,0,0,26"));
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QVERIFY(setRoot("_NET_WORKAREA", "0,0,3520,1054,0,30,3520,1050"));
        QTRY_COMPARE_WITH_TIMEOUT(onB.availableArea(), b->geometry(), kEventWaitMs);
        QCOMPARE(onA.availableArea(), logical(a, QRect(0, 0, 1920, 1054)));
        bar.reset();
        QVERIFY(setRoot("_NET_WORKAREA", "0,0,3520,1054,0,30,3520,1050"));
        QTRY_COMPARE_WITH_TIMEOUT(onB.availableArea(), logical(b, QRect(1920, 0, 1600, 1054)), kEventWaitMs);

        // The second desktop, whose panel is 30 pixels high along the desk's top.
        areaOfA.clear();
        QVERIFY(setRoot("_NET_CURRENT_DESKTOP", "1"));
        QTRY_VERIFY_WITH_TIMEOUT(areaOfA.count() >= 1, kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(onA.availableArea(), logical(a, QRect(0, 30, 1920, 1050)), kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(onB.availableArea(), logical(b, QRect(1920, 30, 1600, 1050)), kEventWaitMs);

        QVERIFY(QProcess::execute(QStringLiteral("xprop"), {"-root", "-remove", "_NET_WORKAREA"}) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(onA.availableArea(), a->geometry(), kEventWaitMs);
        QCOMPARE(onB.availableArea(), b->geometry());
    }

    // On X11 the window takes a new size at the request and the next frame is drawn at it,
    // before the window manager answers: the pages (the content item) take a new layout's
    // size in the same step, or a frame shows the new layout squeezed into the old size.
    void newLayoutSizeReachesThePagesAtOnce()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X11 platform");
        RecordingWindow window;
        window.setGeometry(QRect(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(40, 40),
                                 QSize(300, 200)));
        window.setLayoutSize(QSize(300, 200));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(window.contentItem()->size(), QSizeF(300, 200), kEventWaitMs);
        window.setLayoutSize(QSize(420, 260));
        QCOMPARE(window.contentItem()->size(), QSizeF(420, 260));
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(420, 260), kEventWaitMs);
        QCOMPARE(window.contentItem()->size(), QSizeF(420, 260));
    }

    // The desk really changes: a window across both screens stays where the operator put it
    // when a screen's area changes; one on a removed screen comes back inside a remaining
    // one; one leaving full screen after its screen shrank comes back inside it; with no
    // screen at all every window stays.
    void desksChangeForReal()
    {
        OFFSCREEN_TWO_SCREENS_OR_SKIP(left, right, leftDesk, rightDesk);
        const QJsonObject leftScreen = OffscreenDesk::screen(left->name(), leftDesk);

        // Its centre on the left screen, a fifth of it on the right one.
        RecordingWindow across;
        across.setGeometry(rightDesk.x() - 250, rightDesk.y() + 100, 400, 300);
        across.show();
        RecordingWindow onRight;
        onRight.setGeometry(rightDesk.x() + 300, rightDesk.y() + 200, 400, 300);
        onRight.show();
        RecordingWindow fullScreen;
        fullScreen.setGeometry(rightDesk.right() - 500, rightDesk.y() + 400, 400, 300);
        const QRect fullScreenNormal = fullScreen.geometry();
        fullScreen.show();
        fullScreen.displayFullScreen();
        QCOMPARE(fullScreen.geometry(), QRect(rightDesk.topLeft(), rightDesk.size() + QSize(1, 1)));

        // The right screen shrinks by 200 x 100: the window across both stays put, the full
        // screen one covers the smaller screen.
        const QRect smaller(rightDesk.topLeft(), rightDesk.size() - QSize(200, 100));
        OffscreenDesk::setScreens({leftScreen, OffscreenDesk::screen(right->name(), smaller)});
        QTRY_COMPARE(fullScreen.geometry(), QRect(smaller.topLeft(), smaller.size() + QSize(1, 1)));
        QCOMPARE(across.geometry(), QRect(rightDesk.x() - 250, rightDesk.y() + 100, 400, 300));
        QCOMPARE(onRight.availableArea(), smaller);
        // Its old place's centre is still on the screen, but the window is not inside it.
        fullScreen.displayNormal();
        QCOMPARE(fullScreen.geometry(), WindowScreen::keptInside(fullScreenNormal, smaller));
        QVERIFY(fullScreen.geometry() != fullScreenNormal);

        // The right screen goes: its window comes back inside the left one.
        OffscreenDesk::setScreens({leftScreen});
        QTRY_COMPARE(onRight.geometry(), QRect(leftDesk.right() + 1 - 400, rightDesk.y() + 200, 400, 300));
        QCOMPARE(onRight.availableArea(), left->availableGeometry());
        QCOMPARE(across.geometry(), QRect(rightDesk.x() - 250, rightDesk.y() + 100, 400, 300));

        // No screen at all: every window stays where it is, with the area it had.
        onRight.setGeometry(300, 200, 400, 300);
        OffscreenDesk::setScreens({});
        QTest::qWait(50);
        QCOMPARE(onRight.geometry(), QRect(300, 200, 400, 300));
        QCOMPARE(onRight.availableArea(), leftDesk);
        QCOMPARE(across.geometry(), QRect(rightDesk.x() - 250, rightDesk.y() + 100, 400, 300));
        OffscreenDesk::setScreens({leftScreen});
        QTRY_COMPARE(onRight.availableArea(), QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(onRight.geometry(), QRect(300, 200, 400, 300));
    }

    // Windows open on the primary screen, wherever it lies; they are placed on their own
    // screen only once moved.
    void windowsOpenOnThePrimary()
    {
        QScreen *primary = QGuiApplication::primaryScreen();
        FramelessWindow window;
        QCOMPARE(window.windowScreen()->screen(), primary);
        QCOMPARE(window.availableArea(), primary->availableGeometry());
        window.resize(300, 200);
        QCOMPARE(window.availableArea(), primary->availableGeometry());
        const QRect area = primary->availableGeometry();
        window.setPosition(area.x() + 20, area.y() + 30);
        QCOMPARE(window.windowScreen()->screen(), primary);
        if (QGuiApplication::screens().size() < 2)
            return;
        // Once placed, the window is where its centre is, the desk's origin included.
        window.setPosition(0, 0);
        QCOMPARE(window.windowScreen()->screen(), WindowScreen::screenFor(QRect(0, 0, 300, 200)));
    }

    // A window's own resize never takes it to another screen, whatever its new centre.
    void resizeKeepsTheScreen()
    {
        if (QGuiApplication::screens().size() < 2)
            QSKIP("needs the offscreen platform with two screens");
        QScreen *right = QGuiApplication::screens().at(1);
        FramelessWindow window;
        window.setGeometry(right->geometry().x() - 100, right->geometry().y() + 10, 400, 300);
        QCOMPARE(window.windowScreen()->screen(), right);
        window.resize(150, 300); // the centre now lies on the left screen
        QCOMPARE(window.windowScreen()->screen(), right);
        window.setX(window.x() + 1);
        QCOMPARE(window.windowScreen()->screen(), QGuiApplication::screens().at(0));
    }

    // Between the request to show a window and its mapping, the window manager reparents
    // it into a frame at the desk's corner and then places the frame: a place Qt reads from
    // the server meanwhile (for an older move of the window) is the corner. Such places are
    // not judged: once mapped, the window is where its platform then says it is. Once shown,
    // a move is judged at once.
    void placeReadWhileMappingWaitsForTheMapping()
    {
        if (QGuiApplication::screens().size() < 2)
            QSKIP("needs the offscreen platform with two screens");
        QScreen *right = QGuiApplication::screens().at(1);
        const QRect place(right->geometry().topLeft() + QPoint(400, 100), QSize(688, 448));
        FramelessWindow window;
        window.setGeometry(place);
        QCOMPARE(window.windowScreen()->screen(), right);
        QSignalSpy screenChanges(window.windowScreen(), &WindowScreen::screenChanged);
        QSignalSpy settled(window.windowScreen(), &WindowScreen::positionSettled);

        window.show(); // the platform's exposure comes through the event queue
        QVERIFY(!window.isExposed());
        using Delivery = QWindowSystemInterface::SynchronousDelivery;
        QWindowSystemInterface::handleGeometryChange<Delivery>(&window, QRect(QPoint(0, 0), place.size()));
        QCOMPARE(window.position(), QPoint(0, 0));
        QCOMPARE(window.windowScreen()->screen(), right);
        const QRect mapped = place.translated(20, 10); // the window manager's own report
        QWindowSystemInterface::handleGeometryChange<Delivery>(&window, mapped);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowScreen()->screen(), right);
        QCOMPARE(screenChanges.count(), 0);
        QCOMPARE(settled.count(), 1); // its mapped place judged

        window.setPosition(100, 100);
        QTRY_COMPARE(window.windowScreen()->screen(), QGuiApplication::screens().at(0));
    }

    // The same on a real X server under a window manager that frames a window at the desk's
    // corner and places the frame a second later (zelka_slow_framer): a hidden window moved
    // to another place and shown again (a popup reopened) has Qt read the answer to that move
    // while it lies at the corner, and no event corrects it later. It stays on its screen, and
    // Qt has it where the server has it.
    void placeReadWhileFramedAtTheCorner()
    {
        const QString framer = qEnvironmentVariable("ZELKA_SLOW_FRAMER");
        if (QGuiApplication::platformName() != QLatin1String("xcb") || framer.isEmpty()
            || QGuiApplication::screens().size() < 2)
            QSKIP("needs two monitors on an X server and zelka_slow_framer");
        QProcess manager;
        manager.start(framer, {});
        const auto said = [&manager](const QByteArray &line) {
            return manager.waitForReadyRead(30000) && manager.readLine().trimmed() == line;
        };
        QVERIFY(said("ready"));
        QScreen *right = QGuiApplication::screens().at(1);
        const QRect first(right->geometry().topLeft() + QPoint(100, 80), QSize(688, 448));
        FramelessWindow window;
        window.setGeometry(first);
        window.show();
        QVERIFY(said("framed"));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.hide();
        QTRY_VERIFY(!window.isExposed());

        QSignalSpy screenChanges(window.windowScreen(), &WindowScreen::screenChanged);
        const QRect second = first.translated(300, 150);
        window.setGeometry(second);
        window.show();
        QVERIFY(said("framed")); // Qt reads the move's answer only now
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), second);
        QCOMPARE(window.windowScreen()->screen(), right);
        QCOMPARE(screenChanges.count(), 0);
        manager.kill();
        manager.waitForFinished();
    }

    // No signal of the window's reaches a listener once its destructor has begun, also
    // when the window is destroyed while shown (the toolkit hides it on the way out).
    void notSignalledAfterDestruction()
    {
        auto *window = new FramelessWindow;
        window->setGeometry(100, 100, 300, 200);
        window->show();
        QSignalSpy visible(window, &FramelessWindow::visibleChanged);
        QSignalSpy opacity(window, &FramelessWindow::opacityChanged);
        QSignalSpy area(window, &FramelessWindow::availableAreaChanged);
        delete window;
        QCOMPARE(visible.count(), 0);
        QCOMPARE(opacity.count(), 0);
        QCOMPARE(area.count(), 0);
    }
};

QTEST_MAIN(TestWindowScreens)
#include "tst_windowscreens.moc"
