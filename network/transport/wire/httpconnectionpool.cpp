#include "httpconnectionpool.h"

#include <QTcpSocket>

#include <cerrno>

#include <sys/socket.h>

HttpConnectionPool::HttpConnectionPool(QObject *parent)
    : QObject(parent)
{
}

HttpConnectionPool::~HttpConnectionPool() = default;

void HttpConnectionPool::acquire(const QString &server, QObject *owner, Use use, const Grant &grant)
{
    // Behind those that wait, served at once where its turn can come.
    m_servers[server].waiting.append({owner, use, grant});
    serveWaiting(server);
}

void HttpConnectionPool::release(const QString &server, QTcpSocket *keptAlive)
{
    Server &entry = m_servers[server];
    entry.inUse = qMax(0, entry.inUse - 1);
    if (keptAlive) {
        keptAlive->setParent(this);
        // An idle connection the server closes, or that sends unasked, is not used again.
        auto drop = [this, server, keptAlive]() { dropIdle(server, keptAlive); };
        connect(keptAlive, &QTcpSocket::disconnected, this, drop);
        connect(keptAlive, &QTcpSocket::readyRead, this, drop);
        connect(keptAlive, &QTcpSocket::errorOccurred, this, drop);
        entry.idle.append(keptAlive);
    }
    // Served from the event loop: release() is called from inside a reply's finish.
    QMetaObject::invokeMethod(this, [this, server]() { serveWaiting(server); }, Qt::QueuedConnection);
}

void HttpConnectionPool::admitAll()
{
    m_admitAll = true;
    const QList<QString> servers = m_servers.keys();
    for (const QString &server : servers)
        serveWaiting(server);
}

QTcpSocket *HttpConnectionPool::takeIdle(Server &server)
{
    while (!server.idle.isEmpty()) {
        QTcpSocket *socket = server.idle.takeLast();
        socket->disconnect(this);
        if (isQuiet(socket))
            return socket;
        socket->deleteLater();
    }
    return nullptr;
}

bool HttpConnectionPool::isQuiet(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0)
        return false;
    // What the kernel holds that Qt has not read yet: Qt reads only when the event loop
    // runs, and a busy caller may ask again before it does.
    char byte = 0;
    const ssize_t peeked = ::recv(int(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void HttpConnectionPool::dropIdle(const QString &server, QTcpSocket *socket)
{
    m_servers[server].idle.removeOne(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HttpConnectionPool::serveWaiting(const QString &server)
{
    // Looked up again each time: a grant may start or end other turns.
    for (;;) {
        Server &entry = m_servers[server];
        const qsizetype next = nextToServe(entry);
        if (next < 0)
            return;
        const Waiter waiter = entry.waiting.takeAt(next);
        entry.inUse += 1;
        waiter.grant(takeIdle(entry));
    }
}

// The first waiter whose turn can come now, or -1; those whose owner is gone are dropped.
qsizetype HttpConnectionPool::nextToServe(Server &server) const
{
    server.waiting.removeIf([](const Waiter &waiter) { return !waiter.owner; });
    for (qsizetype at = 0; at < server.waiting.size(); ++at) {
        if (fits(server, server.waiting.at(at).use))
            return at;
    }
    return -1;
}

bool HttpConnectionPool::fits(const Server &server, Use use) const
{
    // A picture leaves one connection free for the calls.
    return server.inUse < (use == Use::Picture ? limit() - 1 : limit());
}
