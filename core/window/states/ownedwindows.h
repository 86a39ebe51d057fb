#pragma once

#include <QList>

class FramelessWindow;
class QWindow;

// The windows that stay above another one (popups, drop-downs: whose topWindow it is), and
// the way back from the task bar that they share with it.
namespace OwnedWindows {

// The shown windows whose topWindow is `owner`.
QList<FramelessWindow *> openTransientsOf(const FramelessWindow *owner);

// Out of the minimised state, if it is in it: the window manager maps it again.
void unminimise(QWindow *window);

// Raises the open transients of `owner` above it, each with its own: without a window
// manager nothing else keeps them there.
void raiseAbove(const FramelessWindow *owner);

// The open transients of `owner`, minimised with it or on their own, shown again above it:
// a window manager may minimise a window's group together, yet bring back only the one
// asked.
void bringBackAbove(const FramelessWindow *owner);

} // namespace OwnedWindows
