// A frameless window's own full screen and the windows that stay above it: what comes back,
// what follows the owner, and what the platform and the window manager change meanwhile.
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

#include "eventwait.h"
#include "framelesswindow.h"
#include "framelesswindowkit.h"

using namespace FramelessWindowKit;

class TestWindowStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qmlRegisterType<FramelessWindow>("an.window", 1, 0, "FramelessWindow");
    }

    void fullScreenSavesAndRestores()
    {
        RecordingWindow window;
        window.setGeometry(30, 40, 300, 200);
        window.setCaptionArea(QRectF(60, 0, 180, 40));
        const QRectF caption = window.captionArea();
        QSignalSpy topSpy(&window, &FramelessWindow::topHintChanged);

        window.displayFullScreen();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(window.geometry(), QRect(0, 0, screen.width() + 1, screen.height() + 1));
        QVERIFY(window.topHint());
        QVERIFY(window.flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!window.movable());
        QVERIFY(!window.resizable());
        grab(window, QPoint(100, 10));
        QCOMPARE(window.moves, 0);

        // A second call must not overwrite what the first saved.
        window.displayFullScreen();
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(30, 40, 300, 200));
        QVERIFY(!window.topHint());
        QVERIFY(!window.flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.movable());
        QVERIFY(window.resizable());
        QCOMPARE(window.captionArea(), caption);
        QCOMPARE(topSpy.count(), 2);
        grab(window, QPoint(100, 10));
        QCOMPARE(window.moves, 1);

        // The minimum grew while it covered the screen (pages laid out for a larger ratio):
        // the way back is no smaller than the new minimum, and stays inside the screen.
        window.displayFullScreen();
        window.setMinimumSize(QSize(500, 400));
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(30, 40, 500, 400));
        window.setGeometry(screen.width() - 350, 40, 300, 200);
        window.setMinimumSize(QSize(300, 200));
        window.displayFullScreen();
        window.setMinimumSize(QSize(500, 400));
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(screen.width() - 500, 40, 500, 400));
    }

    // The full screen's state changed from outside, as window managers report it: the way to
    // full screen passing the normal state, Qt's minimise (which drops the full-screen state
    // first) and the way back from the task bar, a desktop's shortcut out of full screen and
    // the window manager's maximise. The window is consistent after each: full screen again,
    // or normal with everything full screen changed undone.
    void fullScreenKeptConsistentFromOutside()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X11 platform (a window unmapped as window managers minimise it)");
        RecordingWindow window;
        const QRect normal(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(30, 40), QSize(300, 200));
        window.setGeometry(normal);
        window.setCaptionArea(QRectF(60, 0, 180, 40));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy fullScreenChanges(&window, &FramelessWindow::fullScreenChanged);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect covering(screen.topLeft(), screen.size() + QSize(1, 1));
        const auto report = [&window](Qt::WindowStates state) {
            QWindowSystemInterface::flushWindowSystemEvents();
            QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(&window, state);
        };
        const auto exposed = [&window](bool shown) { mapWindow(window, shown); };
        const auto fullScreenWhole = [&]() {
            return window.isFullScreen() && window.geometry() == covering && window.topHint() && !window.movable()
                   && !window.resizable();
        };

        window.displayFullScreen();
        QCOMPARE(fullScreenChanges.count(), 1);
        report(Qt::WindowNoState); // the answer to leaving a maximised state on the way
        QVERIFY(fullScreenWhole());
        report(Qt::WindowFullScreen);

        window.showMinimized();
        report(Qt::WindowNoState);
        report(Qt::WindowMinimized);
        exposed(false);
        QVERIFY(window.isFullScreen());
        // Brought back at the box the window manager kept for it.
        window.setGeometry(normal);
        report(Qt::WindowNoState);
        QVERIFY(window.isFullScreen());
        exposed(true);
        QTRY_VERIFY2_WITH_TIMEOUT(fullScreenWhole(), "minimised from full screen and brought back: full screen again",
                                  kEventWaitMs);
        QCOMPARE(fullScreenChanges.count(), 1);

        report(Qt::WindowFullScreen);
        report(Qt::WindowNoState);
        QVERIFY(!window.isFullScreen());
        QCOMPARE(fullScreenChanges.count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), normal, kEventWaitMs);
        QVERIFY(!window.topHint());
        QVERIFY(window.movable());
        QVERIFY(window.resizable());

        window.displayFullScreen();
        report(Qt::WindowFullScreen);
        const QRect maximised(screen.topLeft(), screen.size() - QSize(0, 30));
        window.setGeometry(maximised);
        report(Qt::WindowMaximized);
        QVERIFY(!window.isFullScreen());
        QCOMPARE(fullScreenChanges.count(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), maximised, kEventWaitMs);
        QVERIFY(!window.topHint());
        QVERIFY(window.movable());
    }

    // A popup minimised on its own, or with its owner, shows again: opened again, or when
    // its owner is brought back from the task bar.
    void transientsComeBackFromTheTaskBar()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X11 platform (a window unmapped as window managers minimise it)");
        const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
        FramelessWindow owner;
        owner.setGeometry(QRect(origin + QPoint(30, 40), QSize(300, 200)));
        FramelessWindow popup;
        popup.setGeometry(QRect(origin + QPoint(60, 60), QSize(100, 80)));
        popup.setTopWindow(&owner);
        owner.show();
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QVERIFY(QTest::qWaitForWindowExposed(&popup));

        popup.showMinimized();
        QVERIFY(popup.windowStates() & Qt::WindowMinimized);
        popup.activeWindow();
        QVERIFY(!(popup.windowStates() & Qt::WindowMinimized));

        popup.showMinimized();
        owner.showMinimized();
        mapWindow(owner, false);
        QVERIFY(popup.windowStates() & Qt::WindowMinimized);
        owner.showNormal();
        mapWindow(owner, true);
        QTRY_VERIFY_WITH_TIMEOUT(!(popup.windowStates() & Qt::WindowMinimized), kEventWaitMs);
    }

    // With no window manager nothing keeps a popup above its owner: raised (as the title
    // bar's full-screen button does on the way back), the owner takes its popups above it.
    void transientsStayAboveWithoutAWindowManager()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X11 platform");
        QQmlEngine engine;
        std::unique_ptr<QObject> root(createFromQml(engine,
                                                   "FramelessWindow {\n"
                                                   "  id: homeWindow\n"
                                                   "  x: 40; y: 40; width: 400; height: 300; color: \"blue\"\n"
                                                   "  property alias popup: popup\n"
                                                   "  function fullScreenOnAndOff() { displayFullScreen(); displayNormal(); raise(); }\n"
                                                   "  FramelessWindow { id: popup; topWindow: homeWindow; x: 80; y: 80;"
                                                   " width: 200; height: 150; color: \"red\" }\n"
                                                   "}\n"));
        auto *home = qobject_cast<FramelessWindow *>(root.get());
        QVERIFY(home);
        auto *popup = qvariant_cast<FramelessWindow *>(home->property("popup"));
        home->show();
        QVERIFY(QTest::qWaitForWindowExposed(home));
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        // Children of the root window, bottom to top, as the X server stacks them.
        const auto stackedAbove = [](const QWindow *upper, const QWindow *lower) {
            QProcess tree;
            tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
            if (!tree.waitForFinished(kEventWaitMs))
                return false;
            QList<qulonglong> order;
            for (const QByteArray &line : tree.readAllStandardOutput().split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.startsWith("0x"))
                    order.prepend(trimmed.left(trimmed.indexOf(' ')).toULongLong(nullptr, 16));
            }
            const qsizetype upperAt = order.indexOf(qulonglong(upper->winId()));
            return upperAt >= 0 && upperAt > order.indexOf(qulonglong(lower->winId()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(popup, home), kEventWaitMs);
        for (int round = 0; round < 10; ++round) {
            QMetaObject::invokeMethod(home, "fullScreenOnAndOff");
            QGuiApplication::sync(); // the X server has the requests before it is asked
            QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(popup, home), qPrintable(QStringLiteral("round %1").arg(round)),
                                      kEventWaitMs);
        }
    }

    void restoreWithoutFullScreenChangesNothing()
    {
        FramelessWindow window;
        window.setGeometry(30, 40, 300, 200);
        window.setResizable(false);
        window.setTopHint(true);
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(30, 40, 300, 200));
        QVERIFY(window.topHint());
        QVERIFY(!window.resizable());
        QVERIFY(window.movable());

        // The saved state is used up by the first restore.
        window.displayFullScreen();
        window.displayNormal();
        window.setGeometry(10, 10, 50, 50);
        window.displayNormal();
        QCOMPARE(window.geometry(), QRect(10, 10, 50, 50));
    }

    void followerTracksItsTopWindow()
    {
        FramelessWindow owner;
        FramelessWindow follower;
        owner.setTopHint(true);
        QSignalSpy windowSpy(&follower, &FramelessWindow::topWindowChanged);
        follower.setTopWindow(&owner);
        QCOMPARE(follower.topWindow(), &owner);
        QVERIFY(follower.topHint());
        QCOMPARE(windowSpy.count(), 1);
        // Transient for its owner (a dialog, which the platform names the owner for).
        QCOMPARE(follower.transientParent(), &owner);
        QCOMPARE(follower.type(), Qt::Dialog);
        QVERIFY(follower.flags().testFlag(Qt::FramelessWindowHint));
        follower.setTopWindow(&owner);
        QCOMPARE(windowSpy.count(), 1);

        owner.setTopHint(false);
        QVERIFY(!follower.topHint());
        owner.setGeometry(0, 0, 200, 100);
        owner.displayFullScreen();
        QVERIFY(follower.topHint());
        owner.displayNormal();
        QVERIFY(!follower.topHint());

        // Null only lets go of the owner.
        follower.setTopWindow(nullptr);
        QVERIFY(!follower.topWindow());
        QVERIFY(!follower.transientParent());
        QCOMPARE(follower.type(), Qt::Window);
        owner.setTopHint(true);
        QVERIFY(!follower.topHint());
        QCOMPARE(windowSpy.count(), 2);
    }

    void followerSurvivesOwnerDestruction()
    {
        FramelessWindow follower;
        QSignalSpy windowSpy(&follower, &FramelessWindow::topWindowChanged);
        {
            FramelessWindow owner;
            follower.setTopWindow(&owner);
        }
        QVERIFY(!follower.topWindow());
        QVERIFY(!follower.transientParent());
        QCOMPARE(windowSpy.count(), 2);

        follower.setTopWindow(nullptr);
        FramelessWindow next;
        next.setTopHint(true);
        follower.setTopWindow(&next);
        QVERIFY(follower.topHint());
        next.setTopHint(false);
        QVERIFY(!follower.topHint());
    }

    void taskbarHintSwitchesToolWindow()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> object(createFromQml(engine, "FramelessWindow { taskbarHint: false }\n"));
        auto *window = qobject_cast<FramelessWindow *>(object.get());
        QVERIFY(window);
        QCOMPARE(window->type(), Qt::Tool);
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        window->setTaskbarHint(true);
        QCOMPARE(window->type(), Qt::Window);
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));

        // A tool window that stays above another stays a tool window, transient for it.
        FramelessWindow owner;
        window->setTopWindow(&owner);
        QCOMPARE(window->type(), Qt::Dialog);
        window->setTaskbarHint(false);
        QCOMPARE(window->type(), Qt::Tool);
        QCOMPARE(window->transientParent(), &owner);
        window->setTopWindow(nullptr);
        QCOMPARE(window->type(), Qt::Tool);
    }

    void qmlFollowerAndSignals()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> root(createFromQml(engine,
                                                   "FramelessWindow {\n"
                                                   "  id: homeWindow\n"
                                                   "  width: 300; height: 200; opacity: 0.5\n"
                                                   "  property alias follower: popup\n"
                                                   "  property int closings: 0\n"
                                                   "  onClosing: closings++\n"
                                                   "  FramelessWindow { id: popup; topWindow: homeWindow; resizable: false }\n"
                                                   "}\n"));
        auto *home = qobject_cast<FramelessWindow *>(root.get());
        QVERIFY(home);
        auto *popup = qvariant_cast<FramelessWindow *>(home->property("follower"));
        QVERIFY(popup);
        QCOMPARE(popup->topWindow(), home);
        QCOMPARE(home->opacity(), 0.5);

        home->displayFullScreen();
        QVERIFY(popup->topHint());
        home->displayNormal();
        QVERIFY(!popup->topHint());

        // The toolkit announces opacity only once a platform window exists.
        home->show();
        QVERIFY(QTest::qWaitForWindowExposed(home));
        QSignalSpy opacitySpy(home, &FramelessWindow::opacityChanged);
        home->setProperty("opacity", 0.75);
        home->setOpacity(0.75);
        QCOMPARE(opacitySpy.count(), 1);
        QCOMPARE(home->opacity(), 0.75);

        home->close();
        QCOMPARE(home->property("closings").toInt(), 1);
    }
};

QTEST_MAIN(TestWindowStates)
#include "tst_windowstates.moc"
