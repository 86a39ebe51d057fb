#pragma once

#include <QNetworkAccessManager>

class HttpConnectionPool;

// A network access manager that holds every request and reply to the client's rules:
// - a request with a header name or value that carries a line break or NUL is never sent
//   (such a value would end its header and start one of the sender's choosing); it fails
//   as a call, its reason ReplyLimits::Reason::UnsafeHeader;
// - each reply's body is held to `answerLimit` bytes (0: the caller arms its own limits):
//   a body past it ends the reply as a failure, the connection closed, so that a picture
//   the server never stops sending cannot fill the memory;
// - plain HTTP is read by BoundedHttpReply, on the caller's thread, so that a limit the
//   caller sets right after the request holds from the first byte. Those requests move only
//   while this thread's event loop runs: when the application's loop ends, a request that
//   changes the server (the logout as the window closes) is first delivered, for at most
//   kDeliverAtQuitMs.
class LimitedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit LimitedAccessManager(QObject *parent = nullptr, qint64 answerLimit = -1);

    static bool headersAreSafe(const QNetworkRequest &request);

    static constexpr int kDeliverAtQuitMs = 3000;
    // Runs the event loop until every request that changes the server has been handed to
    // the system, or `milliseconds` passed.
    void deliverChanges(int milliseconds);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    qint64 m_answerLimit;
    HttpConnectionPool *m_connections;
};
