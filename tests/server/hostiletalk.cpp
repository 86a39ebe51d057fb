#include "hostiletalk.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

constexpr int kFragmentBytes = 32 * 1024;

QByteArray acceptKey(const QByteArray &head)
{
    static const QRegularExpression key(QStringLiteral("^sec-websocket-key:\\s*(\\S+)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QByteArray sent = key.match(QString::fromLatin1(head)).captured(1).toLatin1();
    return QCryptographicHash::hash(sent + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

// A fragment that is never the last (FIN clear): the first opens a binary message, the rest
// continue it. Server frames go unmasked; 126 says a 16-bit length follows.
QByteArray fragment(bool first)
{
    QByteArray frame;
    frame.append(char(first ? 0x02 : 0x00));
    frame.append(char(126));
    frame.append(char((kFragmentBytes >> 8) & 0xff));
    frame.append(char(kFragmentBytes & 0xff));
    frame.append(QByteArray(kFragmentBytes, 'x'));
    return frame;
}

} // namespace

HostileTalk::HostileTalk(QObject *parent)
    : QObject(parent)
{
}

HostileTalk::~HostileTalk()
{
    closeAll();
}

void HostileTalk::flood(QTcpSocket *socket)
{
    socket->setParent(this);
    m_sockets.append(socket);
    const QByteArray head = socket->readAll();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
                  + acceptKey(head) + "\r\n\r\n");
    socket->write(fragment(true));
    // What the client says is of no interest; read so that it does not pile up here.
    connect(socket, &QTcpSocket::readyRead, this, [socket] { (void)socket->readAll(); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { topUp(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_sockets.removeAll(socket);
        socket->deleteLater();
    });
    topUp(socket);
}

void HostileTalk::topUp(QTcpSocket *socket)
{
    static const QByteArray more = fragment(false);
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 2 * more.size())
        socket->write(more);
}

void HostileTalk::closeAll()
{
    const QList<QTcpSocket *> sockets = m_sockets;
    m_sockets.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
