#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

class HttpConnectionPool;
class BoundedHttpReplyPrivate;

// An HTTP/1.1 reply read on the thread that asked for it, never further ahead than its
// read buffer allows. Qt's own reply reads on a thread of its own and learns of the buffer's
// size only through a queued signal sent after the request has started: a thread held up
// in between lets a fast endless answer fill the memory, and its read loop never returns.
// Here nothing is read before the caller's next return to its event loop, so a limit set
// right after the request holds from the first byte.
// Plain HTTP only; redirects are not followed (a 3xx is the answer itself), and no body
// is decoded (none is asked encoded).
class BoundedHttpReply : public QNetworkReply
{
    Q_OBJECT

public:
    BoundedHttpReply(HttpConnectionPool *pool, QNetworkAccessManager *manager,
                     QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                     QIODevice *outgoingData);
    ~BoundedHttpReply() override;

    // Whether this reply can carry `request` for `manager` (plain HTTP with a host, no proxy).
    static bool carries(const QNetworkRequest &request, const QNetworkAccessManager *manager);

    // Limits on what a server may send before the body.
    static constexpr qint64 kMaxHeadBytes = 256 * 1024;
    static constexpr int kMaxHeaderLines = 256;

    // A request that changes something on the server (not a GET or HEAD), not yet ended,
    // that has not been handed to the system whole.
    bool isUndeliveredChange() const;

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
