#pragma once

#include <QList>
#include <QObject>

class QTcpSocket;

// The talk-back peer of the hostile mode: it accepts the WebSocket and then sends one binary
// message in 32 KB fragments that never ends, as fast as the client reads.
class HostileTalk : public QObject
{
    Q_OBJECT
public:
    explicit HostileTalk(QObject *parent = nullptr);
    ~HostileTalk() override;

    // Takes over an upgrade request whose head is still unread in the socket.
    void flood(QTcpSocket *socket);
    void closeAll();

private:
    void topUp(QTcpSocket *socket);

    QList<QTcpSocket *> m_sockets;
};
