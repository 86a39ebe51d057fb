#pragma once

#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "guithreadcall.h"
#include "testserver.h"

// A test server on a thread of its own (HTTP only), answering while the test's thread is
// busy, as the platform server in its own process does. The server on the test's thread
// answers only when the client gives the event loop a turn, so it never has an answer
// waiting in the socket right after a request went out: client races that follow from
// an early answer do not show against it.
// Every hand-over runs through a call queue under a lock of our own: Qt's locking of a
// blocking queued call is invisible to ThreadSanitizer, which would take the call's
// captures, written on the test's thread and read on the server's, for a race.
class ThreadedTestServer
{
public:
    ThreadedTestServer()
    {
        m_calls.moveToThread(&m_thread);
        m_thread.start();
    }

    ~ThreadedTestServer()
    {
        call([this](TestServer *) {
            delete m_server;
            m_server = nullptr;
        });
        m_thread.quit();
        m_thread.wait();
    }

    bool start()
    {
        bool started = false;
        call([this, &started](TestServer *) {
            m_server = new TestServer;
            m_server->setRtspEnabled(false);
            started = m_server->start();
        });
        return started;
    }

    // Runs `work` with the server on the server's thread and returns when it is done:
    // every use of the server goes through here.
    void call(const std::function<void(TestServer *)> &work)
    {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        m_calls.post([&]() {
            work(m_server);
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            doneChanged.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        doneChanged.wait(lock, [&done]() { return done; });
    }

private:
    QThread m_thread;
    GuiThreadCall m_calls;
    TestServer *m_server = nullptr;
};
