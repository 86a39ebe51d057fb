#pragma once

#include <QNetworkAccessManager>

// A network access manager whose every reply is held to the answer size limit
// (ReplyLimits::kAnswerBytes): a body past it ends the reply as a failure, the connection
// closed, so that a picture the server never stops sending cannot fill the memory.
class LimitedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit LimitedAccessManager(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
