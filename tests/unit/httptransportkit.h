#pragma once

// The transport's side of its tests: an HttpManager of its own against the in-process
// test server, requests handed over as the API client does, and what each reported.
#include <QDir>
#include <QPointer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "eventwait.h"
#include "httpmanager.h"
#include "httprequest.h"
#include "testserver.h"

// What one request reported, collected from its signals.
struct Outcome
{
    int finishedCount = 0;
    int error = -1;
    QString errorString;
    QByteArray data;
    int progressCount = 0;
};

inline QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 7) & 0xff);
    return bytes;
}

// The smallest body a download takes as a record: two MPEG-TS packets of stuffing.
inline QByteArray tinyRecord()
{
    QByteArray packets(2 * 188, char(0xFF));
    packets[0] = packets[188] = 0x47;
    return packets;
}

class HttpTransportKit
{
protected:
    TestServer m_server;
    HttpManager *m_http = nullptr;
    QScopedPointer<QTemporaryDir> m_dir;
    QObject m_receiver; // the outcomes' receiver, on the test's thread

    bool startServer()
    {
        qRegisterMetaType<HttpRequest *>();
        return m_server.start();
    }

    // A fresh transport, folder and server state for each test.
    void setUp()
    {
        m_server.clearFaults();
        m_server.clearRequestLog();
        m_dir.reset(new QTemporaryDir);
        m_http = new HttpManager;
        QMetaObject::invokeMethod(m_http, "initialize");
    }

    void tearDown()
    {
        delete m_http;
        m_http = nullptr;
    }

    HttpRequest *makeRequest(const QString &path, HttpRequest::RequestType type = HttpRequest::Get,
                             const QByteArray &body = QByteArray(), HttpRequest::DataType dataType = HttpRequest::Json)
    {
        return new HttpRequest(m_server.host(), m_server.httpPort(), path, body, type, dataType);
    }

    // Hands the request over as the API client does (queued); the outcome fills in as it
    // reports. The request is released once it finished.
    std::shared_ptr<Outcome> start(HttpRequest *request, const std::function<void(HttpRequest *)> &duringRun = nullptr,
                                   const char *slot = "request")
    {
        auto outcome = std::make_shared<Outcome>();
        QObject::connect(request, &HttpRequest::finished, &m_receiver, [outcome, request]() {
            outcome->finishedCount += 1;
            outcome->error = request->error;
            outcome->errorString = request->errorString;
            outcome->data = request->data;
            request->deleteLater();
        });
        QObject::connect(request, &HttpRequest::downloadProgress, &m_receiver, [outcome, request, duringRun]() {
            outcome->progressCount += 1;
            if (duringRun && outcome->progressCount == 1)
                duringRun(request);
        });
        QMetaObject::invokeMethod(m_http, slot, Qt::QueuedConnection, Q_ARG(HttpRequest *, request));
        return outcome;
    }

    // start(), then waits for the outcome.
    Outcome run(HttpRequest *request, const std::function<void(HttpRequest *)> &duringRun = nullptr,
                const char *slot = "request")
    {
        const QPointer<HttpRequest> alive(request);
        const std::shared_ptr<Outcome> outcome = start(request, duringRun, slot);
        if (!waitForEvents([outcome]() { return outcome->finishedCount > 0; }))
            return *outcome;
        // A second finished comes before the request is let go (the first one's handler
        // deletes it later), or as that pass's follow-up.
        (void)waitForEvents([&alive]() { return alive.isNull(); }, 50);
        QCoreApplication::processEvents();
        return *outcome;
    }

    void fault(const QString &path, const TestServerFault &f) { m_server.setFault(path, f); }

    static TestServerFault bodyFault(int status, const QByteArray &body)
    {
        TestServerFault f;
        f.status = status;
        f.body = body;
        f.contentType = "application/octet-stream";
        return f;
    }

    static QStringList filesIn(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};
