#pragma once

#include "httpresponse.h"
#include "testserver.h"

#include <QHash>
#include <QJsonValue>

class MediaFixtures;

// The server as an attacker would run it, for the client's hostile walk: every text of a JSON
// answer carries an <img> of a local canary file and one of the other host (127.0.0.2), the
// paths name "@127.0.0.2:<port>", the keepalive address is on 127.0.0.2, pictures (adverts,
// captcha, alarm pictures, map tiles, record snapshots) never end, snapshots are vast (H.264
// 8192x8192, past every level of the codec; H.265 8192x4352, the most a level allows).
// Of each path field, every other one the server sends (the first, the third...) names the
// other host and the rest this server, so that a client which refuses the first still meets the
// pictures behind the others. A client that resolves "@127.0.0.2:<port>/x" on this server, as
// a URL should be, is served too (see unwrapped()). Values the client sends back or plays as
// they came (tokens, times, numbers, ids, protocols, full addresses) stay as they are.
class HostileMode
{
public:
    explicit HostileMode(MediaFixtures &fixtures);

    // Makes the vast snapshots on the first switch on; false with `error` when ffmpeg cannot.
    bool set(const TestServerHostility &hostility, QString *error);
    const TestServerHostility &hostility() const;

    // A JSON body {"on": bool, "canary": path, "port": n}, a body "on" / "off", or the query
    // items on=, canary=, port=; what is not said stays as `current` has it.
    static bool fromRequest(const TestServerRequest &request, TestServerHostility *current);
    static QJsonObject toJson(const TestServerHostility &hostility);

    // A client that resolves "@127.0.0.2:<port>/x" as a URL against the server's address, as it
    // should, asks this server for "/@127.0.0.2:<port>/x": that is served as "/x".
    static TestServerRequest unwrapped(const TestServerRequest &request);
    // True for the paths answered by answer() while the mode is on.
    bool answers(const QString &path) const;
    HttpResponse answer(const QString &path);
    // The ordinary answer with its texts and paths turned hostile (JSON bodies only).
    HttpResponse rewritten(HttpResponse response);

private:
    QJsonValue hostileValue(const QString &key, const QJsonValue &value);
    QString hostileString(const QString &key, const QString &text);
    QString otherHost() const;

    MediaFixtures &m_fixtures;
    TestServerHostility m_hostility;
    QHash<QString, int> m_pathsSent; // path fields sent, by name
};
