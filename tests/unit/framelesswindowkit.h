#pragma once

// What the frameless window tests share: a window that records the window manager's moves
// and resizes, synthetic pointer events, the X server's mapping, windows made in QML.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStyleHints>
#include <QTest>

#include <memory>

#include "eventwait.h"
#include "framelesswindow.h"

namespace FramelessWindowKit {

// Records the window manager's move and resize instead of asking the platform.
class RecordingWindow : public FramelessWindow
{
public:
    int moves = 0;
    QList<Qt::Edges> resizes;
    // Where each move or resize was told the press was.
    QList<QPoint> pressPositions;

protected:
    bool beginSystemMove(const QPoint &pressPosition) override
    {
        ++moves;
        pressPositions.append(pressPosition);
        return true;
    }
    bool beginSystemResize(Qt::Edges edges, const QPoint &pressPosition) override
    {
        resizes.append(edges);
        pressPositions.append(pressPosition);
        return true;
    }
};

inline void sendMouse(QWindow &window, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, window.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

inline void press(QWindow &window, const QPointF &pos)
{
    sendMouse(window, QEvent::MouseButtonPress, pos, Qt::LeftButton);
}

inline void hover(QWindow &window, const QPointF &pos)
{
    sendMouse(window, QEvent::MouseMove, pos, Qt::NoButton);
}

inline void dragTo(QWindow &window, const QPointF &pos)
{
    sendMouse(window, QEvent::MouseMove, pos, Qt::LeftButton);
}

inline void release(QWindow &window, const QPointF &pos)
{
    sendMouse(window, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

inline int dragDistance()
{
    return QGuiApplication::styleHints()->startDragDistance();
}

// A press and a move just past the platform's drag distance, the button held: a drag.
inline void grab(QWindow &window, const QPoint &pos)
{
    press(window, pos);
    dragTo(window, pos + QPoint(dragDistance(), 0));
}

// Unmaps or maps the window on the X server, as a window manager minimises it and brings it
// back, and waits until Qt has seen it.
inline void mapWindow(QWindow &window, bool mapped)
{
    const QString id = QString::number(window.winId());
    QProcess::execute(QStringLiteral("xdotool"), {mapped ? QStringLiteral("windowmap") : QStringLiteral("windowunmap"), id});
    QTRY_COMPARE_WITH_TIMEOUT(window.isExposed(), mapped, kEventWaitMs);
}

inline std::unique_ptr<QObject> createFromQml(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport an.window 1.0\n" + qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errorString();
    return object;
}

} // namespace FramelessWindowKit
