#pragma once

// What the style manager tests share: a screen the test measures, a window the window manager
// drags, and windows made in QML bound to a style manager as the client's are.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStyleHints>
#include <QTest>

#include <memory>
#include <optional>

#include "eventwait.h"
#include "framelesswindow.h"
#include "stylemanager.h"
#include "systemdrag.h"

namespace StyleManagerKit {

// A screen the test controls: what the next measurement reports.
struct FakeScreen
{
    ScreenMeasurement current{QSize(1920, 1080), 96.0, 1.0};
    int grabs = 0;

    ScreenProbe probe()
    {
        return [this](QScreen *, bool withPixelSize) {
            ScreenMeasurement m = current;
            if (withPixelSize)
                ++grabs;
            else
                m.pixelSize = QSize();
            return m;
        };
    }
};

inline const QString kNoUiConfig = QStringLiteral("no-such-dir/ui_config.ini");

// A window the window manager drags: the headless platform refuses the move itself, and
// the test says when the button is up.
class DraggedWindow : public FramelessWindow
{
    Q_OBJECT
public:
    bool held = false;

    // A press on the caption point and a move past the drag distance, the button held
    // until drop().
    void press(const QPoint &at)
    {
        systemDrag()->setButtonsProbe([this] { return std::optional<bool>(held); });
        held = true;
        const QPoint past = at + QPoint(QGuiApplication::styleHints()->startDragDistance(), 0);
        QMouseEvent event(QEvent::MouseButtonPress, at, mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(this, &event);
        QMouseEvent move(QEvent::MouseMove, past, mapToGlobal(QPointF(past)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(this, &move);
        QVERIFY(systemDrag()->isActive());
    }
    // The button comes up while the window manager has the pointer: the window hears of it
    // only by asking.
    void drop()
    {
        held = false;
        QTRY_VERIFY_WITH_TIMEOUT(!systemDrag()->isActive(), kEventWaitMs);
    }

protected:
    bool beginSystemMove(const QPoint &) override { return true; }
};

// A window made in QML (a FramelessWindow, or `type`) with the given property lines, bound
// to `manager` as the main window is; null with the component's error in `error`.
template <typename Window = FramelessWindow>
std::unique_ptr<Window> qmlWindow(QQmlEngine &engine, StyleManager &manager, const char *properties, QString *error,
                                  const char *type = "FramelessWindow")
{
    engine.rootContext()->setContextProperty(QStringLiteral("styleManager"), &manager);
    qmlRegisterType<FramelessWindow>("an.window", 1, 0, "FramelessWindow");
    qmlRegisterType<DraggedWindow>("an.window", 1, 0, "DraggedWindow");
    QQmlComponent component(&engine);
    component.setData(QByteArray("import QtQuick\nimport an.window 1.0\n") + type + " {\n" + properties + "}\n",
                      QUrl());
    std::unique_ptr<Window> window(qobject_cast<Window *>(component.create()));
    if (!window)
        *error = component.errorString();
    return window;
}

// The main window as the client makes it: laid out for its screen and followed by
// `manager`; more property lines may follow the layout's.
template <typename Window = FramelessWindow>
std::unique_ptr<Window> mainWindow(QQmlEngine &engine, StyleManager &manager, QString *error,
                                   const char *moreProperties = "", const char *type = "FramelessWindow")
{
    const QByteArray properties = QByteArray("  layoutSize: styleManager.mainWindowSize\n") + moreProperties;
    std::unique_ptr<Window> window = qmlWindow<Window>(engine, manager, properties.constData(), error, type);
    if (window)
        manager.followWindow(window.get());
    return window;
}

} // namespace StyleManagerKit
