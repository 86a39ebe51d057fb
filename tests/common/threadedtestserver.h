#pragma once

#include <QThread>

#include <functional>

#include "testserver.h"

// A test server on a thread of its own (HTTP only), answering while the test's thread is
// busy, as the platform server in its own process does. The server on the test's thread
// answers only when the client gives the event loop a turn, so it never has an answer
// waiting in the socket right after a request went out: client races that follow from
// an early answer do not show against it.
class ThreadedTestServer
{
public:
    ThreadedTestServer()
    {
        m_anchor.moveToThread(&m_thread);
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
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, &started]() {
                m_server = new TestServer;
                m_server->setRtspEnabled(false);
                started = m_server->start();
            },
            Qt::BlockingQueuedConnection);
        return started;
    }

    // Runs `work` with the server on the server's thread and returns when it is done:
    // every use of the server goes through here.
    void call(const std::function<void(TestServer *)> &work)
    {
        QMetaObject::invokeMethod(
            &m_anchor, [this, &work]() { work(m_server); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
    TestServer *m_server = nullptr;
};
