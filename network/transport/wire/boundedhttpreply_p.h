#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

#include "boundedhttpreply.h"
#include "contentdecoding.h"
#include "httpwiretext.h"

class QTimer;

// The exchange behind a BoundedHttpReply: its connection, where it is in the answer, and
// the body read but not yet taken.
class BoundedHttpReplyPrivate
{
public:
    // Where in the exchange the reply is: waiting for its turn or connection, reading the
    // head, the body (by length, chunk by chunk, or to the connection's end), or done.
    enum class Stage { Waiting, Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    explicit BoundedHttpReplyPrivate(BoundedHttpReply *owner)
        : q(owner)
    {
    }

    bool done() const { return stage == Stage::Done; }
    // A 1xx head is being read: the status that follows it is the answer's.
    bool interim() const { return status < 200; }
    qint64 unread() const { return body.size() - bodyRead; }
    qint64 room() const;

    void start();
    void take(QTcpSocket *idle);
    void connectNew();
    void wire();
    void send();
    void queueProcess();
    void process();
    bool step();
    bool readLine(QByteArray &line);
    void resetHead();
    bool countHeadLine(const QByteArray &line);
    bool takeHeadLine(const QByteArray &line);
    bool takeStatusLine(const QByteArray &line);
    void endHead();
    void publishHead();
    void setUpDecoding(const HttpWireText::Framing &framing);
    QString refusalOf(const HttpWireText::Framing &framing) const;
    bool takeChunkSize(const QByteArray &line);
    bool takeBody();
    void keep(const QByteArray &bytes);
    void reportProgress();
    qint64 total() const { return announced >= 0 ? announced : received; }
    void peerClosed();
    bool waitsForCaller() const;
    void endAtClose();
    void socketFailed(QAbstractSocket::SocketError error);
    bool retryOnNewConnection();
    bool repeatable() const;
    void complete();
    void fail(QNetworkReply::NetworkError error, const QString &text);
    void endExchange(QTcpSocket *keptAlive);
    void dropSocket();
    void releaseTurn(QTcpSocket *keptAlive);
    void restartTransferTimer();

    BoundedHttpReply *q;
    QPointer<HttpConnectionPool> pool;
    HttpConnectionPool::Use use = HttpConnectionPool::Use::Call;
    QPointer<QNetworkAccessManager> manager;
    QString server;
    QByteArray verb;
    QByteArray upload;
    qint64 headSize = -1; // -1: not sent yet
    qint64 written = 0;
    bool leftAtOnce = false; // some of the request went to the system as it was sent
    QTcpSocket *socket = nullptr;
    QTimer *transferTimer = nullptr;
    bool holdsTurn = false;
    bool reused = false;
    bool retried = false;
    bool answerStarted = false;
    bool closedByPeer = false;
    bool keepAlive = true;
    bool processQueued = false;
    Stage stage = Stage::Waiting;
    bool http11 = true;
    int status = 0;
    QByteArray reason;
    HttpWireText::Headers headers;
    qint64 headBytes = 0;
    int headLines = 0;
    qint64 remaining = 0;
    qint64 announced = -1;
    qint64 received = 0; // what the caller can read, decoded
    qint64 reported = 0;
    QElapsedTimer progressClock;
    // Set where the caller asked for no coding and the server sent one all the same.
    std::unique_ptr<ContentDecoding> decoding;
    bool encodedTaken = false;
    QByteArray body;
    qsizetype bodyRead = 0;
};
