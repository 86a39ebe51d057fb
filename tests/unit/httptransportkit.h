#pragma once

// The transport's side of its tests: an HttpManager of its own against the in-process
// test server, requests handed over as the API client does, and what each reported.
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/socket.h>

#include "eventwait.h"
#include "faultbody.h"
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

// A server on 127.0.0.1 that answers each request with the raw bytes scripted for its path,
// in turn: what faulty servers send. It reads a request whole (its head and the body its
// Content-Length announces) before it answers. An empty answer closes the connection
// unanswered; one that says "Connection: close" closes it once written.
class ScriptedHttpServer
{
public:
    // What the server does with the connection once the answer is written: what the answer
    // says, or a close (FIN) or a reset (RST) wherever the answer stops, or the same bytes
    // again every kRepeatMs for as long as the connection is open (a server that never ends).
    enum class After { AsAnswered, Closes, Resets, Repeats };
    static constexpr int kRepeatMs = 100;

    ScriptedHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    *pending += socket->readAll();
                    while (socket->state() == QAbstractSocket::ConnectedState && answerOne(socket, *pending)) {
                    }
                });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void script(const QByteArray &path, const QByteArray &answer, After after = After::AsAnswered)
    {
        m_script[path].append({answer, after});
    }

    // Bytes nobody asked for, at once, on the connection that answered last.
    void sendStray(const QByteArray &bytes)
    {
        if (m_lastAnswered) {
            m_lastAnswered->write(bytes);
            m_lastAnswered->flush();
        }
    }

    int connections() const { return m_connections; }
    // "METHOD /path" of each request, in the order they came.
    QList<QByteArray> requests() const { return m_requests; }

private:
    // False while the request at the front is not whole.
    bool answerOne(QTcpSocket *socket, QByteArray &pending)
    {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        static const QRegularExpression lengthLine(QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch length = lengthLine.match(QString::fromLatin1(pending.left(end + 2)));
        const qsizetype whole = end + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0);
        if (pending.size() < whole)
            return false;
        const QList<QByteArray> line = pending.left(pending.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1).split('?').first();
        pending.remove(0, whole);
        m_requests.append(line.value(0) + ' ' + path);
        const Scripted scripted = m_script[path].isEmpty() ? Scripted() : m_script[path].takeFirst();
        const QByteArray &answer = scripted.answer;
        if (answer.isEmpty()) {
            socket->close();
            return false;
        }
        if (scripted.after == After::Resets)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // the answer leaves before the reset
        socket->write(answer);
        m_lastAnswered = socket;
        if (scripted.after == After::Repeats) {
            auto *again = new QTimer(socket);
            QObject::connect(again, &QTimer::timeout, socket, [socket, answer] { socket->write(answer); });
            QObject::connect(socket, &QTcpSocket::disconnected, again, &QTimer::stop);
            again->start(kRepeatMs);
            return false;
        }
        if (scripted.after == After::Resets) {
            socket->flush();
            const linger now = {1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
            return false;
        }
        if (scripted.after == After::Closes || answer.contains("\r\nConnection: close\r\n"))
            socket->disconnectFromHost();
        return scripted.after == After::AsAnswered;
    }

    struct Scripted
    {
        QByteArray answer;
        After after = After::AsAnswered;
    };

    QTcpServer m_server;
    QHash<QByteArray, QList<Scripted>> m_script;
    QPointer<QTcpSocket> m_lastAnswered;
    QList<QByteArray> m_requests;
    int m_connections = 0;
};

// The smallest body a download takes as a record: MPEG-TS packets, three at the least.
inline QByteArray tsRecord(int packets = 3)
{
    return FaultBody::tsRecord(packets);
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
