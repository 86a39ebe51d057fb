/*
 * Watches one window's expose events and emits shownAgain when a window that stayed visible but
 * lost its exposure is exposed again; hiding the window clears the mark, so a plain show emits
 * nothing.
 */
#include "windowreturn.h"

#include <QEvent>
#include <QWindow>

#include <utility>

class WindowReturnPrivate
{
public:
    QWindow *window = nullptr;
    bool away = false;
};

WindowReturn::WindowReturn(QWindow *window)
    : d(new WindowReturnPrivate)
{
    d->window = window;
    window->installEventFilter(this);
}

WindowReturn::~WindowReturn()
{
    d->window->removeEventFilter(this);
}

// Qt has marked the window exposed or not before the event arrives.
bool WindowReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != d->window || event->type() != QEvent::Expose)
        return false;
    if (!d->window->isVisible())
        d->away = false;
    else if (!d->window->isExposed())
        d->away = true;
    else if (std::exchange(d->away, false))
        emit shownAgain();
    return false;
}
