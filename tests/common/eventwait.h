#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

// How long a test waits for something to happen: a picture, a reply, a file, a signal.
// The suite must hold on a loaded two-core machine with CTest running tests side by
// side, so the bound is generous; a wait that succeeds returns as soon as its condition
// holds, so the bound only costs time when something hangs. The QML runners hand the
// same value to the tests as `patience`. Sanitizer builds run several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kEventWaitMs = 120000;
#else
constexpr int kEventWaitMs = 30000;
#endif

// Runs this thread's event loop until `done()` holds or `timeoutMs` pass; true when it
// holds. QTest::qWaitFor sleeps 10 ms after every pass: a client and an in-process server
// on one thread then trade one step per sleep. This blocks in the dispatcher instead and
// goes on as soon as an event comes; a 5 ms tick catches conditions that another thread
// sets without an event for this one.
template<typename Condition>
bool waitForEvents(Condition done, int timeoutMs = kEventWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
