/*
 * Decides whether a server-sent stream address may go to the player. playable wraps isNetwork,
 * passing an allowed address through unchanged and logging a refused one.
 */
#include "streamaddress.h"

#include <QDebug>
#include <QUrl>

#include "secretmask.h"

bool StreamAddress::isNetwork(const QString &address)
{
    static const char *const schemes[] = {"rtsp", "rtmp", "http", "https"};
    const int separator = address.indexOf(QLatin1String("://"));
    if (separator <= 0)
        return false;
    const QStringView scheme = QStringView(address).left(separator);
    for (const char *known : schemes) {
        if (scheme.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString StreamAddress::playable(const QString &address, const char *operation)
{
    if (isNetwork(address))
        return address;
    qWarning().noquote() << operation << "refused a stream address that is not a network address:"
                         << SecretMask::url(QUrl(address));
    return QString();
}
