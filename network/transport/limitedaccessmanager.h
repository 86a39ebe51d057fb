#pragma once

#include <QNetworkAccessManager>

// A network access manager that holds every request and reply to the client's rules:
// - a request with a header name or value that carries a line break or NUL is never sent
//   (such a value would end its header and start one of the sender's choosing); it fails
//   as a call, its reason ReplyLimits::Reason::UnsafeHeader;
// - each reply's body is held to `answerLimit` bytes (0: the caller arms its own limits):
//   a body past it ends the reply as a failure, the connection closed, so that a picture
//   the server never stops sending cannot fill the memory.
class LimitedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit LimitedAccessManager(QObject *parent = nullptr, qint64 answerLimit = -1);

    static bool headersAreSafe(const QNetworkRequest &request);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    qint64 m_answerLimit;
};
