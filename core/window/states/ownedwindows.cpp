/*
 * Scans every top-level window anew on each call for the visible frameless ones whose topWindow is
 * the given owner, then raises them, or first takes them out of the minimised state and raises
 * them; nothing is kept between calls.
 */
#include "ownedwindows.h"

#include <QGuiApplication>

#include "framelesswindow.h"

namespace OwnedWindows {

QList<FramelessWindow *> openTransientsOf(const FramelessWindow *owner)
{
    QList<FramelessWindow *> transients;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *frameless = qobject_cast<FramelessWindow *>(window);
        // The owner itself is excluded even if its topWindow names it.
        if (frameless && frameless != owner && frameless->topWindow() == owner && frameless->isVisible())
            transients.append(frameless);
    }
    return transients;
}

void unminimise(QWindow *window)
{
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
}

void raiseAbove(const FramelessWindow *owner)
{
    for (FramelessWindow *transient : openTransientsOf(owner))
        transient->raise();
}

void bringBackAbove(const FramelessWindow *owner)
{
    for (FramelessWindow *transient : openTransientsOf(owner)) {
        unminimise(transient);
        transient->raise();
    }
}

} // namespace OwnedWindows
