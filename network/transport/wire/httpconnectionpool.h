#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <limits>

class QTcpSocket;

// The connections of one access manager, by server: at most kPerServer in use at once (as
// browsers and Qt's own stack hold, so that a page of pictures does not flood its server),
// a request past that waiting for one to come free, and the kept-alive idle ones reused.
// Requests take their turns in the order they came, but a picture takes a connection only
// while another stays free for the calls: pictures that hang or crawl never hold every
// connection to their server, and a call passes the pictures that wait.
class HttpConnectionPool : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPerServer = 6;

    // What a turn is for.
    enum class Use { Call, Picture };

    // Called once it is the request's turn: with an idle kept-alive connection, or null
    // to open a new one. The turn is the caller's until release().
    using Grant = std::function<void(QTcpSocket *idle)>;

    explicit HttpConnectionPool(QObject *parent = nullptr);
    ~HttpConnectionPool() override;

    // `owner` gone before its turn: the turn passes to the next.
    void acquire(const QString &server, QObject *owner, Use use, const Grant &grant);
    // Ends a turn. `keptAlive`, if any, is a connection whose answer was read to its end
    // and that the server keeps open: the pool takes it for the next request.
    void release(const QString &server, QTcpSocket *keptAlive);

    // Whether `socket` may carry a request: connected, nothing unread waiting on it (in Qt's
    // buffer or the kernel's), not closed by the server. Whatever waits unasked would be
    // taken for the next request's answer.
    static bool isQuiet(QTcpSocket *socket);

    // Lifts the limit on connections for good: at the end, every waiting request goes.
    void admitAll();

private:
    struct Waiter
    {
        QPointer<QObject> owner;
        Use use = Use::Call;
        Grant grant;
    };
    struct Server
    {
        int inUse = 0;
        QList<QTcpSocket *> idle;
        QList<Waiter> waiting;
    };

    QTcpSocket *takeIdle(Server &server);
    void dropIdle(const QString &server, QTcpSocket *socket);
    void serveWaiting(const QString &server);
    qsizetype nextToServe(Server &server) const;
    bool fits(const Server &server, Use use) const;

    int limit() const { return m_admitAll ? std::numeric_limits<int>::max() : kPerServer; }

    QHash<QString, Server> m_servers;
    bool m_admitAll = false;
};
