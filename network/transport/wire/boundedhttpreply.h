#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include "httpconnectionpool.h"

class BoundedHttpReplyPrivate;

// An HTTP/1.1 reply read on the thread that asked for it, never further ahead than its
// read buffer allows. Qt's own reply reads on a thread of its own and learns of the buffer's
// size only through a queued signal sent after the request has started: a thread held up
// in between lets a fast endless answer fill the memory, and its read loop never returns.
// Here nothing is read before the caller's next return to its event loop, so a limit set
// right after the request holds from the first byte.
// Plain HTTP only; redirects are not followed (a 3xx is the answer itself).
// An answer belongs to the request it follows: a kept connection carries the next request
// only with nothing unread on it, and one whose answer's end is in doubt is not kept. Only
// a GET or HEAD, or a request none of which left, is sent again on a new connection, and
// only before its answer began. A close (FIN or reset) ends the answer wherever it falls,
// once the caller has taken what came before it: well for a body that runs to the close
// or after the last chunk (the trailers dropped), else as a lost connection.
// Time limits (the request's transfer timeout) run from the request's turn at a
// connection, not while it waits for one; interim (1xx) answers are not progress, and the
// head's limits hold for all of an answer's heads together.
// Codings: a request without an Accept-Encoding header of its own asks for identity, and a
// gzip or deflate body sent all the same is decoded here (any other coding fails the call);
// where the caller set the header (downloads ask identity and judge the coding themselves),
// the body and its Content-Encoding reach it as they came. A transfer coding other than
// chunked fails the call.
class BoundedHttpReply : public QNetworkReply
{
    Q_OBJECT

public:
    // `use`: what the reply's turn at the pool is for.
    BoundedHttpReply(HttpConnectionPool *pool, QNetworkAccessManager *manager,
                     QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                     QIODevice *outgoingData, HttpConnectionPool::Use use);
    ~BoundedHttpReply() override;

    // Whether this reply can carry `request` for `manager` (plain HTTP with a host, no proxy).
    static bool carries(const QNetworkRequest &request, const QNetworkAccessManager *manager);

    // Limits on what a server may send before the body.
    static constexpr qint64 kMaxHeadBytes = 256 * 1024;
    static constexpr int kMaxHeaderLines = 256;

    // A request that changes something on the server (not a GET or HEAD), not yet ended,
    // that has not been handed to the system whole.
    bool isUndeliveredChange() const;

    // Not ended and not yet given its connection (the pool holds it behind others): its
    // time has not started. It starts with socketStartedConnecting() (a new connection) or
    // requestSent() (a kept one), whichever comes first.
    bool waitsForTurn() const;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    friend class BoundedHttpReplyPrivate;
    std::unique_ptr<BoundedHttpReplyPrivate> d;
};
