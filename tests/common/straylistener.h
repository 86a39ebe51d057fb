#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A listener on another loopback address (127.0.0.2) than the test server's: where an
// address the server sent names it, the client must not come. It counts the connections
// and keeps what they sent (a request line, a token header).
class StrayListener
{
public:
    StrayListener()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { m_received += socket->readAll(); });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.2"))); }
    QString host() const { return QStringLiteral("127.0.0.2"); }
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.2:port"
    QString authority() const { return host() + QLatin1Char(':') + QString::number(port()); }

    int connections() const { return m_connections; }
    QByteArray received() const { return m_received; }

private:
    QTcpServer m_server;
    int m_connections = 0;
    QByteArray m_received;
};
