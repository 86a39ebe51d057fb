#pragma once

// The HTTP client side of the test server's self-checks: one request at a time, waited for
// while this thread's event loop keeps the in-process server answering.
#include "testserver.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSignalSpy>
#include <QString>

struct Reply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
    bool finished = false;

    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonObject legacyBody() const
    {
        return object().value(QLatin1String("ZelkaVSS")).toObject().value(QLatin1String("Body")).toObject();
    }
};

// Waits for the reply and takes it apart; one not finished in time is aborted and told by
// `finished`.
inline Reply finishReply(QNetworkReply *reply, int timeoutMs)
{
    Reply result;
    if (!reply->isFinished()) {
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(timeoutMs);
    }
    result.finished = reply->isFinished();
    if (!result.finished) {
        reply->abort();
        reply->deleteLater();
        return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.insert(pair.first.toLower(), pair.second);
    reply->deleteLater();
    return result;
}

inline Reply sendRequest(QNetworkAccessManager &network, const TestServer &server, const QByteArray &method,
                         const QString &pathAndQuery, const QByteArray &body,
                         const QList<QPair<QByteArray, QByteArray>> &headers, bool withToken, int timeoutMs)
{
    QNetworkRequest request(server.url(pathAndQuery));
    if (withToken)
        request.setRawHeader("token", server.token().toLatin1());
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    if (method == "POST" && request.header(QNetworkRequest::ContentTypeHeader).isNull())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
    return finishReply(network.sendCustomRequest(request, method, body), timeoutMs);
}

// The test server a self-check runs, and the client side that talks to it.
class TestServerClient
{
protected:
    Reply send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, bool withToken = true, int timeoutMs = 30000)
    {
        return sendRequest(m_network, m_server, method, pathAndQuery, body, headers, withToken, timeoutMs);
    }
    Reply get(const QString &pathAndQuery, bool withToken = true) { return send("GET", pathAndQuery, {}, {}, withToken); }
    Reply finish(QNetworkReply *reply, int timeoutMs) { return finishReply(reply, timeoutMs); }

    TestServer m_server;
    QNetworkAccessManager m_network;
};
