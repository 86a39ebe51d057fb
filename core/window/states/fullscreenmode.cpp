#include "fullscreenmode.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

#include "framelesswindow.h"
#include "windowlog.h"
#include "windowscreen.h"
#include "x11windowmanager.h"

namespace {

// What leaving full screen brings back.
struct NormalState
{
    QRect geometry;
    // Maximised by the window manager: maximised again, which covers the work area and
    // keeps the window manager's own box for the un-maximise.
    bool maximised = false;
    bool movable = true;
    bool resizable = true;
    QRect captionArea;
    // The desk as it was: a screen may have gone or shrunk while the window covered one.
    int deskChanges = 0;
};

} // namespace

class FullScreenModePrivate
{
public:
    FramelessWindow *window = nullptr;
    std::optional<NormalState> saved;
    // The window manager showed the window in its full-screen state since the last request:
    // until then, a state without it is the answer to an earlier request (a maximised
    // window's way to full screen passes the normal state), not a change from outside.
    bool confirmed = false;
};

FullScreenMode::FullScreenMode(FramelessWindow *window)
    : d(new FullScreenModePrivate)
{
    d->window = window;
}

FullScreenMode::~FullScreenMode() = default;

bool FullScreenMode::isActive() const
{
    return d->saved.has_value();
}

void FullScreenMode::enter()
{
    FramelessWindow *window = d->window;
    const bool starting = !d->saved;
    if (starting)
        d->saved = NormalState{window->geometry(), bool(window->windowStates() & Qt::WindowMaximized),
                               window->movable(), window->resizable(), window->captionArea().toRect(),
                               window->windowScreen()->deskChanges()};
    // Off the platform's maximised state; its full-screen state stays for a second call.
    if (!(window->windowStates() & Qt::WindowFullScreen))
        window->setWindowState(Qt::WindowNoState);
    // On top first: a window manager may judge the window's layer again at each change of
    // its state, and icewm keeps a window above its panels only when the full-screen state
    // came last, while the window was active.
    window->setTopHint(true);
    cover();
    window->setMovable(false);
    window->setResizable(false);
    qCDebug(lcWindow) << window->title() << "full screen at" << window->geometry();
    if (starting)
        emit activeChanged();
}

void FullScreenMode::leave()
{
    restore(true, true);
}

void FullScreenMode::setNormalSize(const QSize &size)
{
    if (d->saved)
        d->saved->geometry.setSize(size);
}

// A window manager keeps its panels above any window but one in the full-screen state, and
// covers the window's monitor, exactly, in that state: it is asked for that. Without one,
// the window covers the screen from its origin, one pixel over its right and bottom edges.
void FullScreenMode::cover()
{
    FramelessWindow *window = d->window;
    QScreen *screen = window->windowScreen()->screen();
    if (!screen)
        return;
    if (X11WindowManager::takesFullScreen()) {
        if (!(window->windowStates() & Qt::WindowFullScreen)) {
            d->confirmed = false;
            window->setWindowStates(Qt::WindowFullScreen);
        }
        return;
    }
    const QRect whole = screen->geometry();
    window->setGeometry(QRect(whole.topLeft(), whole.size() + QSize(1, 1)));
}

void FullScreenMode::platformStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    if (!d->saved)
        return;
    if (now & Qt::WindowFullScreen) {
        d->confirmed = true;
        return;
    }
    // On its way to the task bar (Qt's minimise drops the full-screen state first) or back
    // from it: it covers its monitor again once it shows.
    if ((before | now) & Qt::WindowMinimized)
        return;
    if (!d->confirmed)
        return;
    // Taken out of full screen from outside (a desktop's shortcut, the window manager's
    // maximise): everything full screen changed is undone, or the window would stay on top
    // and immovable at its normal size. A maximised window keeps the window manager's box.
    qCDebug(lcWindow) << d->window->title() << "taken out of full screen into" << now;
    restore(false, !(now & Qt::WindowMaximized));
}

void FullScreenMode::broughtBack()
{
    if (d->saved)
        cover();
}

void FullScreenMode::restore(bool platformState, bool geometry)
{
    if (!d->saved)
        return;
    const NormalState saved = *d->saved;
    d->saved.reset();
    FramelessWindow *window = d->window;
    // The window manager puts back the geometry it had before; the saved one is set over it.
    if (platformState && (window->windowStates() & Qt::WindowFullScreen))
        window->setWindowStates(Qt::WindowNoState);
    window->setTopHint(false);
    if (geometry && saved.maximised) {
        window->setWindowStates(Qt::WindowMaximized);
    } else if (geometry) {
        // The screen it came from may have gone, shrunk or grown a panel while it covered
        // one. Its minimum may have grown meanwhile (pages laid out for a larger ratio): a
        // platform does not apply it to a geometry set from here.
        QRect restored = saved.geometry;
        restored.setSize(restored.size().expandedTo(window->minimumSize()));
        const bool deskChanged = saved.deskChanges != window->windowScreen()->deskChanges();
        // A window laid out for its screen comes back inside it (its size may have followed
        // a new layout meanwhile).
        const bool bringBack = !QGuiApplication::screens().isEmpty()
                               && (deskChanged || restored != saved.geometry || !window->layoutSize().isEmpty()
                                   || !WindowScreen::centreOnAScreen(saved.geometry));
        window->setGeometry(bringBack ? WindowScreen::keptInside(restored, WindowScreen::availableAreaFor(restored))
                                      : restored);
    }
    window->setMovable(saved.movable);
    window->setResizable(saved.resizable);
    // Switching resizable rebuilds the caption area; the window's own area comes back.
    window->setCaptionArea(saved.captionArea);
    qCDebug(lcWindow) << window->title() << "out of full screen at" << window->geometry();
    emit activeChanged();
}
