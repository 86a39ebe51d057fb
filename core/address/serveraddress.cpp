/*
 * Builds a server's root URL from text settings (host, port, scheme) and checks addresses against
 * it. Anything the server sends is resolved against the root; the result is kept only when owns()
 * finds the same scheme, host and port and no user info. Otherwise refuse() logs one line, with
 * secrets masked, and returns an empty URL.
 */
#include "serveraddress.h"

#include <QDebug>

#include "secretmask.h"
#include "settingmanager.h"
#include "settings.h"

namespace {

// An address that names no port uses its scheme's.
int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    return 80;
}

int portNumber(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Blanks are trimmed: " 8080 " gives 8080, while "0", "70000" or "abc" give -1.
    return ok && port > 0 && port <= 65535 ? port : -1;
}

} // namespace

ServerAddress::ServerAddress(const QString &host, const QString &port, const QString &scheme)
    : m_host(host)
    , m_port(port)
    , m_scheme(scheme)
{
}

ServerAddress ServerAddress::of(const Settings *settings, const QString &scheme)
{
    return ServerAddress(settings->host(), settings->port(), scheme);
}

ServerAddress ServerAddress::configured(const QString &scheme)
{
    return of(SettingManager::instance()->settings(), scheme);
}

QUrl ServerAddress::root() const
{
    const int port = portNumber(m_port);
    // A port that is no port makes no address, not one on the scheme's own port.
    if (port < 0 && !m_port.trimmed().isEmpty())
        return {};
    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(m_host.trimmed());
    if (port > 0)
        url.setPort(port);
    url.setPath(QStringLiteral("/"));
    return url;
}

bool ServerAddress::isUsable() const
{
    return portNumber(m_port) > 0 && !root().host().isEmpty();
}

QUrl ServerAddress::url(const QString &path) const
{
    // The path is not checked with owns(); only text of the client's own making should come here.
    return root().resolved(QUrl(path, QUrl::TolerantMode));
}

QUrl ServerAddress::resolve(const QString &sent, const char *operation) const
{
    if (sent.isEmpty())
        return {};
    if (!isUsable())
        return refuse(sent, operation, "no server address is configured");
    // Tolerant: blanks and CJK become their percent-encoding, what is encoded stays so.
    const QUrl reference(sent, QUrl::TolerantMode);
    if (!reference.isValid())
        return refuse(sent, operation, "it is no address");
    // A scheme-relative answer such as "//other:80/x" resolves to another host, and owns() then
    // refuses it.
    const QUrl resolved = root().resolved(reference);
    if (!owns(resolved))
        return refuse(sent, operation, "it is not on the server");
    return resolved;
}

bool ServerAddress::owns(const QUrl &address) const
{
    const QUrl own = root();
    return address.isValid() && address.userInfo().isEmpty()
        && address.scheme().compare(own.scheme(), Qt::CaseInsensitive) == 0
        && address.host(QUrl::FullyEncoded).compare(own.host(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0
        && address.port(defaultPort(own.scheme())) == own.port(defaultPort(own.scheme()));
}

QUrl ServerAddress::refuse(const QString &sent, const char *operation, const char *reason) const
{
    // With a null operation nothing is logged; the empty URL alone tells the caller.
    if (operation) {
        qWarning().noquote() << QStringLiteral("%1 refused the address \"%2\" (server %3): %4")
                                    .arg(QLatin1String(operation), SecretMask::text(sent), root().toString(),
                                         QLatin1String(reason));
    }
    return {};
}
