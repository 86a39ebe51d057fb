#include "limitedaccessmanager.h"

#include <QNetworkReply>

#include "replylimits.h"

LimitedAccessManager::LimitedAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply *LimitedAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    ReplyLimits::armSize(reply, ReplyLimits::kAnswerBytes);
    return reply;
}
