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
//   kDeliverAtQuitMs;
// - a picture ends when no byte has come for ReplyLimits::kPictureStallMs, its connection
//   closed, and never takes the last connection to its server: pictures that hang leave the
//   calls a way through.
class LimitedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // What the manager's requests are: calls (pictures among them made by pictureRequest()),
    // or pictures only (the QML engine's loads, map tiles).
    enum class Carries { Calls, Pictures };

    explicit LimitedAccessManager(QObject *parent = nullptr, qint64 answerLimit = -1,
                                  Carries carries = Carries::Calls);

    // A request for a picture through a manager that carries calls (a snapshot).
    static QNetworkRequest pictureRequest(const QUrl &url);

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
    Carries m_carries;
    HttpConnectionPool *m_connections;
};
