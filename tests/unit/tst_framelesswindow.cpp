#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "eventwait.h"
#include "framelesswindow.h"
#include "framelesswindowkit.h"
#include "systemdrag.h"

using namespace FramelessWindowKit;

namespace {

// Notes the requested surface format at the moment the platform window comes to be.
class SurfaceRecordingWindow : public FramelessWindow
{
    Q_OBJECT
public:
    int alphaAtCreation = -2;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            alphaAtCreation = requestedFormat().alphaBufferSize();
        return FramelessWindow::event(event);
    }
};

// A 100 x 80 window whose caption area lies away from the bands under test.
void prepareBandWindow(RecordingWindow &window)
{
    window.resize(100, 80);
    window.setCaptionArea(QRectF(40, 30, 10, 10));
}

Qt::Edges edges(Qt::Edge a, Qt::Edge b = Qt::Edge(0))
{
    return Qt::Edges(a) | b;
}

} // namespace

class TestFramelessWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qmlRegisterType<FramelessWindow>("an.window", 1, 0, "FramelessWindow");
    }

    void startState()
    {
        FramelessWindow window;
        QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.resizable());
        QVERIFY(window.movable());
        QVERIFY(window.visiblable());
        QVERIFY(window.taskbarHint());
        QVERIFY(!window.topHint());
        QCOMPARE(window.captionWidth(), 0);
        QCOMPARE(window.captionHeight(), 30);
        QCOMPARE(window.captionArea(), QRectF(5, 5, window.width(), window.captionHeight()));
        QVERIFY(!window.topWindow());
    }

    void pressStartsResizeByBand_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("expected");
        QTest::newRow("origin corner") << QPoint(0, 0) << int(edges(Qt::TopEdge, Qt::LeftEdge));
        QTest::newRow("inner corner edge") << QPoint(5, 5) << int(edges(Qt::TopEdge, Qt::LeftEdge));
        QTest::newRow("one past corner") << QPoint(6, 6) << 0;
        QTest::newRow("top band") << QPoint(50, 5) << int(edges(Qt::TopEdge));
        QTest::newRow("below top band") << QPoint(50, 6) << 0;
        QTest::newRow("top-right corner") << QPoint(100, 0) << int(edges(Qt::TopEdge, Qt::RightEdge));
        QTest::newRow("left band") << QPoint(0, 40) << int(edges(Qt::LeftEdge));
        QTest::newRow("right band inner edge") << QPoint(95, 40) << int(edges(Qt::RightEdge));
        QTest::newRow("left of right band") << QPoint(94, 40) << 0;
        QTest::newRow("right edge") << QPoint(100, 40) << int(edges(Qt::RightEdge));
        QTest::newRow("one past right") << QPoint(101, 40) << 0;
        QTest::newRow("bottom-left corner") << QPoint(0, 80) << int(edges(Qt::BottomEdge, Qt::LeftEdge));
        QTest::newRow("bottom band inner edge") << QPoint(50, 75) << int(edges(Qt::BottomEdge));
        QTest::newRow("above bottom band") << QPoint(50, 74) << 0;
        QTest::newRow("bottom-right corner") << QPoint(100, 80) << int(edges(Qt::BottomEdge, Qt::RightEdge));
        QTest::newRow("one past bottom") << QPoint(50, 81) << 0;
        QTest::newRow("negative") << QPoint(-1, 40) << 0;
    }

    void pressStartsResizeByBand()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, expected);
        RecordingWindow window;
        prepareBandWindow(window);
        window.setCursor(Qt::WaitCursor);
        grab(window, pos);
        QCOMPARE(window.moves, 0);
        if (expected) {
            QCOMPARE(window.resizes, QList<Qt::Edges>{Qt::Edges(expected)});
            QCOMPARE(window.pressPositions, QList<QPoint>{pos});
            QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        } else {
            QVERIFY(window.resizes.isEmpty());
            QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        }
    }

    void tinyWindowBandsFollowPrecedence()
    {
        // Bands overlap on an 8 x 8 window: left beats right and top beats bottom.
        RecordingWindow window;
        window.resize(8, 8);
        window.setCaptionArea(QRectF());
        grab(window, QPoint(4, 4));
        grab(window, QPoint(8, 8));
        QCOMPARE(window.resizes, (QList<Qt::Edges>{edges(Qt::TopEdge, Qt::LeftEdge), edges(Qt::BottomEdge, Qt::RightEdge)}));
    }

    void hoverSetsCursorByBand_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("shape");
        QTest::newRow("top-left") << QPoint(2, 2) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top") << QPoint(50, 0) << int(Qt::SizeVerCursor);
        QTest::newRow("top-right") << QPoint(98, 3) << int(Qt::SizeBDiagCursor);
        QTest::newRow("left") << QPoint(3, 40) << int(Qt::SizeHorCursor);
        QTest::newRow("right") << QPoint(97, 40) << int(Qt::SizeHorCursor);
        QTest::newRow("bottom-left") << QPoint(1, 79) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom") << QPoint(50, 78) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom-right") << QPoint(99, 79) << int(Qt::SizeFDiagCursor);
    }

    void hoverSetsCursorByBand()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, shape);
        RecordingWindow window;
        prepareBandWindow(window);
        hover(window, pos);
        QCOMPARE(int(window.cursor().shape()), shape);
        QVERIFY(window.resizes.isEmpty());
        QCOMPARE(window.moves, 0);
    }

    void leavingBandsResetsCursor()
    {
        RecordingWindow window;
        prepareBandWindow(window);
        hover(window, QPoint(50, 78));
        QCOMPARE(window.cursor().shape(), Qt::SizeVerCursor);
        hover(window, QPoint(50, 60));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        hover(window, QPoint(0, 0));
        QCOMPARE(window.cursor().shape(), Qt::SizeFDiagCursor);
        hover(window, QPoint(150, 40));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void notResizableNeverResizesNorTouchesCursor()
    {
        RecordingWindow window;
        prepareBandWindow(window);
        window.setResizable(false);
        window.setCursor(Qt::WaitCursor);
        const QList<QPoint> positions{{0, 0}, {5, 5}, {50, 40}, {100, 80}, {50, 78}, {101, 40}};
        for (const QPoint &pos : positions) {
            grab(window, pos);
            hover(window, pos);
        }
        QVERIFY(window.resizes.isEmpty());
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
    }

    void platformFullScreenSwitchesBandsOff()
    {
        RecordingWindow window;
        prepareBandWindow(window);
        window.setWindowStates(Qt::WindowFullScreen);
        window.resize(100, 80);
        grab(window, QPoint(0, 0));
        QVERIFY(window.resizes.isEmpty());
    }

    // Only a drag from a press of the left button hands the window to the window manager,
    // once the pointer has gone the platform's drag distance from the press: a click starts
    // nothing, and neither does a move reported with the button held (Qt reports it so after
    // a window manager's move took the release) or a press of another button, which would
    // start a move that follows a free pointer. The move starts from the press.
    void captionDragMovesWindow()
    {
        RecordingWindow window;
        prepareBandWindow(window);
        window.setCaptionArea(QRectF(0, 0, 100, 30));
        window.setCursor(Qt::WaitCursor);
        press(window, QPoint(50, 20));
        release(window, QPoint(50, 20));
        press(window, QPoint(0, 0));
        dragTo(window, QPoint(dragDistance() - 1, 0));
        release(window, QPoint(dragDistance() - 1, 0));
        QCOMPARE(window.moves, 0);
        dragTo(window, QPoint(60, 20));
        dragTo(window, QPoint(90, 25));
        QCOMPARE(window.moves, 0);

        press(window, QPoint(40, 20));
        dragTo(window, QPoint(43, 22));
        QCOMPARE(window.moves, 0);
        dragTo(window, QPoint(40 + dragDistance() - 2, 22));
        QCOMPARE(window.moves, 1);
        QCOMPARE(window.pressPositions, QList<QPoint>{QPoint(40, 20)});
        QVERIFY(window.resizes.isEmpty());
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        dragTo(window, QPoint(90, 25)); // the same press hands over once
        QCOMPARE(window.moves, 1);

        QMouseEvent rightPress(QEvent::MouseButtonPress, QPointF(50, 20), window.mapToGlobal(QPointF(50, 20)),
                               Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &rightPress);
        QMouseEvent rightMove(QEvent::MouseMove, QPointF(90, 20), window.mapToGlobal(QPointF(90, 20)), Qt::NoButton,
                              Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &rightMove);
        QCOMPARE(window.moves, 1);

        window.setMovable(false);
        grab(window, QPoint(50, 20));
        QCOMPARE(window.moves, 1);
        QVERIFY(window.resizes.isEmpty());
    }

    // The drag a press may become, with the X server's account of the button: a press whose
    // button is up by the time the pointer has gone the drag distance (a click on a loaded
    // machine, its release not read yet) hands nothing over. A drag handed over lasts until
    // no button is held any more: read when a pointer event reaches the window and while
    // none comes; a release that reaches the window ends it at once.
    void dragLastsWhileTheButtonIsHeld()
    {
        RecordingWindow window;
        prepareBandWindow(window);
        window.setCaptionArea(QRectF(0, 0, 100, 30));
        bool held = true;
        SystemDrag *drag = window.systemDrag();
        drag->setButtonsProbe([&held] { return std::optional<bool>(held); });
        QSignalSpy finished(drag, &SystemDrag::finished);

        press(window, QPoint(50, 20));
        held = false; // the release came, and waits behind the move
        dragTo(window, QPoint(50, 20 + dragDistance()));
        QCOMPARE(window.moves, 0);
        QVERIFY(!drag->isActive());
        press(window, QPoint(0, 40));
        dragTo(window, QPoint(dragDistance(), 40));
        QVERIFY(window.resizes.isEmpty());

        held = true;
        grab(window, QPoint(50, 20));
        QCOMPARE(window.moves, 1);
        QVERIFY(drag->isActive());
        hover(window, QPoint(50, 20)); // the button still held: the drag goes on
        QTest::qWait(250);
        QVERIFY(drag->isActive());
        held = false; // let go outside the window: no event comes, the drag ends anyway
        QTRY_VERIFY_WITH_TIMEOUT(!drag->isActive(), kEventWaitMs);
        QCOMPARE(finished.count(), 1);

        held = true;
        grab(window, QPoint(0, 40)); // a band: the resize is a drag too
        QCOMPARE(window.resizes.size(), 1);
        QVERIFY(drag->isActive());
        release(window, QPoint(0, 40));
        QVERIFY(!drag->isActive());
        QCOMPARE(finished.count(), 2);

        // Where nobody can tell the buttons' state, the window's next pointer event ends it.
        drag->setButtonsProbe([] { return std::optional<bool>(); });
        grab(window, QPoint(50, 20));
        QVERIFY(drag->isActive());
        QTest::qWait(250);
        QVERIFY(drag->isActive());
        hover(window, QPoint(50, 20));
        QVERIFY(!drag->isActive());
        QCOMPARE(window.moves, 2);
    }

    // Also run at a device pixel ratio of 2: the caption is in the pointer's logical
    // pixels there too, and does not reach over what lies right of or below it.
    void captionSizeFollowsResizable()
    {
        RecordingWindow window;
        window.resize(400, 200);
        QSignalSpy heightSpy(&window, &FramelessWindow::captionHeightChanged);
        window.setCaptionWidth(200);
        window.setCaptionHeight(35);
        QCOMPARE(heightSpy.count(), 1);
        QCOMPARE(window.captionArea(), QRectF(5, 5, 200, 35));
        window.setCaptionHeight(35);
        QCOMPARE(heightSpy.count(), 1);
        grab(window, QPoint(100, 50));
        grab(window, QPoint(250, 20));
        QCOMPARE(window.moves, 0);
        grab(window, QPoint(100, 20));
        QCOMPARE(window.moves, 1);

        QSignalSpy resizableSpy(&window, &FramelessWindow::resizableChanged);
        QSignalSpy areaSpy(&window, &FramelessWindow::captionAreaChanged);
        window.setResizable(false);
        QCOMPARE(window.captionArea(), QRectF(0, 0, 200, 35));
        // Bindings on the area must see it move.
        QCOMPARE(areaSpy.count(), 1);
        window.setResizable(true);
        QCOMPARE(window.captionArea(), QRectF(5, 5, 200, 35));
        QCOMPARE(resizableSpy.count(), 2);
    }

    void captionAreaIsRoundedToPixels()
    {
        FramelessWindow window;
        QSignalSpy spy(&window, &FramelessWindow::captionAreaChanged);
        window.setCaptionArea(QRectF(10.4, 0.6, 99.7, 20.2));
        QCOMPARE(window.captionArea(), QRectF(10, 1, 100, 20));
        window.setCaptionArea(QRectF(10.2, 1.1, 100.1, 19.9));
        QCOMPARE(spy.count(), 1);
    }

    // A window created at once by "visible: true" gets the alpha channel that its
    // transparent colour needs, whichever of the two the engine assigns first.
    void transparentWindowShownAtCreationHasAlpha_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("colour first") << QByteArray("color: \"transparent\"; visible: true");
        QTest::newRow("visible first") << QByteArray("visible: true; color: \"transparent\"");
    }

    void transparentWindowShownAtCreationHasAlpha()
    {
        QFETCH(QByteArray, body);
        qmlRegisterType<SurfaceRecordingWindow>("an.window.test", 1, 0, "SurfaceRecordingWindow");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport an.window.test 1.0\nSurfaceRecordingWindow { width: 120; height: 80; "
                              + body + " }\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        auto *window = qobject_cast<SurfaceRecordingWindow *>(object.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(window->isVisible());
        QCOMPARE(window->alphaAtCreation, 8);
    }

    // Showing waits only while QML builds the window.
    void visibilityAppliesAtOnceOutsideQml()
    {
        FramelessWindow window;
        QSignalSpy visibleSpy(&window, &FramelessWindow::visibleChanged);
        window.setVisible(true);
        QVERIFY(window.isVisible());
        QCOMPARE(visibleSpy.count(), 1);
        window.setVisible(false);
        QVERIFY(!window.isVisible());

        QQmlEngine engine;
        std::unique_ptr<QObject> object(createFromQml(engine, "FramelessWindow { property bool seenVisible: visible; visible: true; Component.onCompleted: seenVisible = visible }\n"));
        QVERIFY(object);
        QVERIFY(object->property("visible").toBool());
        QVERIFY(object->property("seenVisible").toBool());
    }

    void focusSignals()
    {
        FramelessWindow window;
        QSignalSpy in(&window, &FramelessWindow::focusIn);
        QSignalSpy out(&window, &FramelessWindow::focusOut);
        QFocusEvent focusIn(QEvent::FocusIn);
        QFocusEvent focusOut(QEvent::FocusOut);
        QCoreApplication::sendEvent(&window, &focusIn);
        QCoreApplication::sendEvent(&window, &focusOut);
        QCOMPARE(in.count(), 1);
        QCOMPARE(out.count(), 1);
    }
};

QTEST_MAIN(TestFramelessWindow)
#include "tst_framelesswindow.moc"
