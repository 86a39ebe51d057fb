#pragma once

#include <QString>
#include <QUrl>

class Settings;

// The server's own address (a scheme, the configured host and port) and the one door
// every address made from a server's answer passes. What the server sends (a path,
// relative or absolute, or a whole address) is resolved against the server's address
// as a URL, never joined to it as text: joined, "@other:80/x" turned the server's address
// into a user name and sent the request, token and all, to another host.
class ServerAddress
{
public:
    ServerAddress(const QString &host, const QString &port, const QString &scheme = QStringLiteral("http"));
    static ServerAddress of(const Settings *settings, const QString &scheme = QStringLiteral("http"));
    // The server the client is configured for.
    static ServerAddress configured(const QString &scheme = QStringLiteral("http"));

    // scheme://host:port/ as configured; empty where the port is not a number from 1 to
    // 65535 (no port: the scheme's).
    QUrl root() const;
    // Whether the configuration names a server at all: a host and a port from 1 to 65535.
    bool isUsable() const;

    // A path of the client's own making (a fixed path, its query already encoded) on the
    // server.
    QUrl url(const QString &path) const;

    // What the server sent, resolved against root(); an empty URL where the result is not
    // on this server (another scheme, host or port, or with user info), where the text is
    // no URL at all or empty, or where no server is configured. A refusal writes one log
    // line naming `operation` (none when it is null: the caller reports on its own), with
    // the secrets masked.
    QUrl resolve(const QString &sent, const char *operation) const;

    // Whether the address is on this server: its scheme, host and port, and no user info.
    bool owns(const QUrl &address) const;

private:
    QUrl refuse(const QString &sent, const char *operation, const char *reason) const;

    QString m_host;
    QString m_port;
    QString m_scheme;
};
