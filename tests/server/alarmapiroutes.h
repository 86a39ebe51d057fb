#pragma once

#include "httpresponse.h"
#include "testserver.h"

#include <QHash>
#include <QString>

class SeedData;
class QUrlQuery;

// The alarm calls under "/api/v1/": the filtered, paged list, deleting chosen alarms
// (multipart "alarmids") and clearing them all. ApiRoutes checks the token first.
class AlarmApiRoutes
{
public:
    explicit AlarmApiRoutes(SeedData &data);

    // name: the path after "/api/v1/".
    bool handles(const QString &name) const;
    HttpResponse handle(const QString &name, const TestServerRequest &request, const QUrlQuery &query);

private:
    using Handler = HttpResponse (AlarmApiRoutes::*)(const TestServerRequest &, const QUrlQuery &);

    HttpResponse alarmList(const TestServerRequest &request, const QUrlQuery &query);
    HttpResponse deleteAlarm(const TestServerRequest &request, const QUrlQuery &query);
    HttpResponse clearAlarm(const TestServerRequest &request, const QUrlQuery &query);

    SeedData &m_data;
    QHash<QString, Handler> m_routes;
};
