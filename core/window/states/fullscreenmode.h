#pragma once

#include <QObject>
#include <QScopedPointer>
#include <QSize>

class FramelessWindow;
class FullScreenModePrivate;

// A frameless window's own full screen: on top, neither movable nor resizable, covering
// its monitor (in the window manager's full-screen state where one offers it), and back at
// exactly the state it had. The window's state may also change from outside meanwhile (its
// minimise button, the desktop's task bar or shortcuts, the window manager's maximise); the
// mode keeps the window consistent: minimised and brought back, it covers its monitor
// again, as desktop programs do; taken out of the full-screen state by anything else, it
// ends as if left by leave().
class FullScreenMode : public QObject
{
    Q_OBJECT

public:
    // Watches nothing by itself: the window reports its platform's state changes and its
    // return from the task bar.
    explicit FullScreenMode(FramelessWindow *window);
    ~FullScreenMode() override;

    bool isActive() const;
    // A second call while active keeps the state saved by the first.
    void enter();
    // Back to the saved state; nothing while not active.
    void leave();
    // The size that comes back, when the window was laid out anew meanwhile.
    void setNormalSize(const QSize &size);
    // Covers the monitor the window is on now (again after the desk changed).
    void cover();
    // The platform reported a new state of the window: the window manager's answer to a
    // request, or a change of its own.
    void platformStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    // The window shows again after it was minimised.
    void broughtBack();

signals:
    void activeChanged();

private:
    void restore(bool platformState, bool geometry);

    QScopedPointer<FullScreenModePrivate> d;
};
