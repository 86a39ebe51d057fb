#pragma once

#include "httpresponse.h"
#include "testserver.h"

#include <QHash>
#include <QString>

class SeedData;
class QUrlQuery;

// The record calls under "/api/v1/": a month's days with records, a day's records, the
// important flag and removal of cloud records, and the device record's playback address,
// download stream and its file. The media behind them is RecordRoutes'. ApiRoutes checks
// the token first.
class RecordApiRoutes
{
public:
    explicit RecordApiRoutes(SeedData &data);

    // name: the path after "/api/v1/".
    bool handles(const QString &name) const;
    HttpResponse handle(const QString &name, const TestServerRequest &request, const QUrlQuery &query);

private:
    using Handler = HttpResponse (RecordApiRoutes::*)(const QString &, const QUrlQuery &);

    Handler handlerFor(const QString &name) const;
    HttpResponse recordMonth(const QString &name, const QUrlQuery &query);
    HttpResponse recordDay(const QString &name, const QUrlQuery &query);
    HttpResponse recordImportant(const QString &name, const QUrlQuery &query);
    HttpResponse recordRemove(const QString &name, const QUrlQuery &query);
    HttpResponse deviceRecordPlayback(const QString &name, const QUrlQuery &query);
    HttpResponse deviceRecordDownload(const QString &name, const QUrlQuery &query);
    HttpResponse deviceRecordStreamInfo(const QString &name, const QUrlQuery &query);

    SeedData &m_data;
    QHash<QString, Handler> m_routes;
};
