// Login, logout and the records the client shows around them.
#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>

#include <algorithm>

#include "apiquery.h"
#include "httpmanager.h"
#include "networkmanager.h"
#include "networkmanager_p.h"
#include "otherconfig.h"
#include "replyenvelope.h"
#include "secretmask.h"
#include "serverinfo.h"
#include "settings.h"

namespace {

// Sends the lowercase hex MD5 of the password's Latin-1 bytes, 32 characters, so the clear
// password never goes into the query string.
QString passwordDigest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

// The login reply as a log line, with the token masked.
QByteArray loginReplyForLog(const QByteArray &body)
{
    // A body that is not JSON gives an empty object here, so the log line then reads
    // {"ZelkaVSS":{"Body":{}}} and not the raw bytes.
    QJsonObject root = QJsonDocument::fromJson(body).object();
    QJsonObject envelope = root.value(QStringLiteral("ZelkaVSS")).toObject();
    QJsonObject replyBody = envelope.value(QStringLiteral("Body")).toObject();
    // Only a token that is present is masked, so a failure reply gets no Token key added to it.
    if (replyBody.contains(QStringLiteral("Token")))
        replyBody.insert(QStringLiteral("Token"), QStringLiteral("***"));
    // QJsonObject members are copies: the edited body must be written back into the envelope, and
    // the envelope into the root, in this order.
    envelope.insert(QStringLiteral("Body"), replyBody);
    root.insert(QStringLiteral("ZelkaVSS"), envelope);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QString loginToken(const QByteArray &body)
{
    // A missing or non-string Token gives an empty string, which login reads as no token at all.
    return ReplyEnvelope(body).legacyBody().value(QStringLiteral("Token")).toString();
}

// The token goes out in a header with every later call: printable ASCII without blanks,
// or a line break in it would end that header and start one of the server's choosing.
bool isUsableToken(const QString &token)
{
    // Accepts only 0x21 to 0x7E. An empty token passes this check, so login tests for emptiness
    // first.
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// The reply's own text, as for any failure, or ours where a success status came with no
// text at all.
QString loginFailureText(const HttpRequest *reply)
{
    // With neither a transport error nor a body, as with an empty status 200 reply, failureText is
    // skipped and the fixed message below is used.
    const bool hasText = reply->error != 0 || !reply->data.isEmpty();
    const QString text = hasText ? NetworkManagerPrivate::failureText(reply) : QString();
    return text.isEmpty() ? QStringLiteral("登录失败：服务器未返回令牌.") : text;
}

} // namespace

// Login succeeds only when the reply carries a usable token. That token is stored in the
// transport, and the JS callback gets (true, "") on success or (false, text) on failure.
void NetworkManager::login(QString username, QString password, QString captcha, QJSValue callback)
{
    ApiQuery query;
    query.add(QStringLiteral("username"), username)
        .add(QStringLiteral("password"), passwordDigest(password))
        .add(QStringLiteral("captcha"), captcha);
    HttpRequest *request = d->newRequest(QStringLiteral("api/v1/login?") + query.toString());
    HttpManager *transport = d->httpManager;
    d->send(request, [callback, transport](HttpRequest *reply) {
        // Only a token lets the client in: a maintenance page or an empty answer with
        // status 200 is no login, and every later call would fail without one.
        const QString token = reply->error != 0 ? QString() : loginToken(reply->data);
        // Example: no Token key gives the reply's own failure text; a token "ab\r\nX" is present
        // but fails the character check, so it gets the fixed invalid-token message.
        if (token.isEmpty() || !isUsableToken(token)) {
            const QString text = token.isEmpty() ? loginFailureText(reply)
                                                 : QStringLiteral("登录失败：服务器返回的令牌无效.");
            NetworkManagerPrivate::jsCall(callback, false, text);
            qDebug() << "login error" << text << loginReplyForLog(reply->data).constData();
            return;
        }
        // The token is set before the callback runs, so any call the callback starts already
        // carries it.
        transport->setToken(token);
        NetworkManagerPrivate::jsCall(callback, true, QString());
        qDebug() << "login" << loginReplyForLog(reply->data).constData();
    });
}

void NetworkManager::logout(QJSValue callback)
{
    HttpRequest *request = d->newRequest(QStringLiteral("api/v1/logout"), HttpRequest::Post);
    // ackHandler turns the reply into the callback's success or failure.
    d->send(request, NetworkManagerPrivate::ackHandler(callback, "logout"));
}

void NetworkManager::getUserInfo(QJSValue callback)
{
    d->send(d->newRequest(QStringLiteral("api/v1/getuserinfo")), [callback](HttpRequest *reply) {
        // On failure the callback is never called; the failure is only logged.
        if (reply->error != 0) {
            NetworkManagerPrivate::logFailure("getUserInfo", reply);
            return;
        }
        NetworkManagerPrivate::dataReply(callback,
                                         ReplyEnvelope(reply->data).legacyBodyObject(QStringLiteral("UserInfo")));
    });
}

void NetworkManager::getOtherConfig(QJSValue callback, QJSValue failed)
{
    // The reply fills the shared OtherConfig record; the callback gets no arguments and reads the
    // record itself.
    OtherConfig *record = d->otherConfig;
    d->send(d->newRequest(QStringLiteral("api/v1/getotherconfig")), [record, callback, failed](HttpRequest *reply) {
        if (reply->error != 0) {
            NetworkManagerPrivate::logFailure("getOtherConfig", reply);
            NetworkManagerPrivate::callWithoutArguments(failed);
            return;
        }
        record->fromJson(ReplyEnvelope(reply->data).legacyBody());
        NetworkManagerPrivate::callWithoutArguments(callback);
    });
}

void NetworkManager::getServerInfo(QJSValue callback)
{
    // The reply goes only into the ServerInfo record, and nothing is called back even on failure.
    Q_UNUSED(callback); // the record's own signals answer
    ServerInfo *record = d->serverInfo;
    d->send(d->newRequest(QStringLiteral("api/v1/getserverinfo")), [record](HttpRequest *reply) {
        if (reply->error != 0) {
            qDebug() << "getServerInfo error" << reply->errorString;
            return;
        }
        record->fromJson(ReplyEnvelope(reply->data).legacyBody());
    });
}

void NetworkManager::getAdertisingList(QJSValue callback, QJSValue failed)
{
    d->send(d->newRequest(QStringLiteral("api/v1/advertisinglist")), [callback, failed](HttpRequest *reply) {
        if (reply->error != 0) {
            qDebug() << "getAdertisingList error" << reply->errorString;
            NetworkManagerPrivate::callWithoutArguments(failed);
            return;
        }
        // The advertising list comes as a bare array, not inside the legacy body.
        NetworkManagerPrivate::dataReply(callback, ReplyEnvelope(reply->data).bareArray());
    });
}

void NetworkManager::getServerState(QJSValue callback, QJSValue failed)
{
    d->send(d->newRequest(QStringLiteral("api/v1/state/top")), [callback, failed](HttpRequest *reply) {
        if (reply->error != 0) {
            NetworkManagerPrivate::logFailure("getServerState", reply);
            NetworkManagerPrivate::callWithoutArguments(failed);
            return;
        }
        NetworkManagerPrivate::dataReply(callback, ReplyEnvelope(reply->data).bareObject());
    });
}

void NetworkManager::getRawImage(const QString &url, std::function<void(const QByteArray &)> callback)
{
    // A null request means nothing is sent, and the callback is never called.
    HttpRequest *request = d->requestToSent(url, "getRawImage");
    if (!request)
        return;
    d->send(request, [url, callback](HttpRequest *reply) {
        if (reply->error != 0) {
            NetworkManagerPrivate::logFailure("getRawImage", reply);
            return;
        }
        // The address is masked before it is logged.
        qDebug() << SecretMask::text(url) << "getRawImage" << reply->data.size();
        if (callback)
            callback(reply->data);
    });
}
