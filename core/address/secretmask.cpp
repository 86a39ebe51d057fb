/*
 * Masks credentials in addresses and in free text. url() replaces the user info with "***" and,
 * through maskedQuery, the value of each query item whose decoded key is password or token. text()
 * first swaps every rendering of the given addresses for url()'s result, then maskedLooseText
 * masks, by regular expression, any user info or secret item still left in the text.
 */
#include "secretmask.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kMask = QStringLiteral("***");

QString maskedQuery(const QString &encodedQuery)
{
    QStringList items = encodedQuery.split(QLatin1Char('&'));
    for (QString &item : items) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        // The key is percent-decoded before the test, so "pass%77ord=x" is masked too; an item
        // with no '=' is tested as a whole, and "token" alone becomes "token=***".
        const QString key = QUrl::fromPercentEncoding(item.left(equals).toUtf8());
        if (SecretMask::isSecretKey(key))
            item = item.left(equals < 0 ? item.size() : equals) + QLatin1Char('=') + kMask;
    }
    // Item order and every other item stay as they were: "a=1&Token=abc" becomes "a=1&Token=***".
    return items.join(QLatin1Char('&'));
}

QString maskedLooseText(QString text)
{
    // "scheme://user:password@" up to the host.
    static const QRegularExpression userInfo(QStringLiteral("\\b([a-z][a-z0-9+.-]*://)[^\\s/?#@]+@"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A secret key at the start of a query item, the value up to the next item.
    static const QRegularExpression secretItem(QStringLiteral("(^|[?&;\\s])(password|token)=[^&#\\s]*"),
                                               QRegularExpression::CaseInsensitiveOption);
    text.replace(userInfo, QStringLiteral("\\1") + kMask + QLatin1Char('@'));
    // Group 1 keeps the separator before the key, so "x?token=abc&y=1" becomes "x?token=***&y=1".
    text.replace(secretItem, QStringLiteral("\\1\\2=") + kMask);
    return text;
}

} // namespace

bool SecretMask::isSecretKey(const QString &key)
{
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0;
}

QString SecretMask::url(const QUrl &url)
{
    QUrl masked = url;
    if (!masked.userInfo().isEmpty())
        masked.setUserInfo(kMask);
    if (masked.hasQuery())
        masked.setQuery(maskedQuery(masked.query(QUrl::FullyEncoded)), QUrl::TolerantMode);
    return masked.toString();
}

QString SecretMask::text(const QString &text, const QList<QUrl> &urls)
{
    QString result = text;
    for (const QUrl &address : urls) {
        if (address.isEmpty())
            continue;
        const QString masked = url(address);
        // Each rendering is replaced because the text may hold any of them; the one without user
        // info still carries the query, so its secrets are masked as well.
        for (const QString &rendering : {address.toString(), address.toString(QUrl::FullyEncoded),
                                         address.toDisplayString(), address.toString(QUrl::RemoveUserInfo)}) {
            if (!rendering.isEmpty())
                result.replace(rendering, masked);
        }
    }
    return maskedLooseText(result);
}
