/*
 * Serves the alarm REST calls from the shared SeedData through a table of member functions built
 * in the constructor. handle looks up the call's name and dispatches, answering 404 for a name not
 * in the table. The list call sorts alarms oldest first, filters by priority, method and search
 * text, then returns one page. Deleting takes a multipart JSON array of numeric ids; clearing
 * empties every alarm. Changes go straight to the SeedData reference, so later list calls see
 * them.
 */
#include "alarmapiroutes.h"

#include "apicall.h"
#include "multipart.h"
#include "seeddata.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>

using namespace ApiCall;

namespace {

// The search field offers device and channel ids; names match as well.
bool alarmMatches(const QJsonObject &alarm, const QString &search)
{
    // Values are turned into text and matched as case-sensitive substrings, so "12" matches a
    // DeviceID of 123.
    for (const char *key : {"DeviceID", "ChannelID", "DeviceName", "ChannelName"}) {
        if (alarm.value(QLatin1String(key)).toVariant().toString().contains(search))
            return true;
    }
    return false;
}

} // namespace

AlarmApiRoutes::AlarmApiRoutes(SeedData &data)
    : m_data(data)
{
    m_routes = {
        {QStringLiteral("alarmlist"), &AlarmApiRoutes::alarmList},
        {QStringLiteral("deletealarm"), &AlarmApiRoutes::deleteAlarm},
        {QStringLiteral("clearalarm"), &AlarmApiRoutes::clearAlarm},
    };
}

bool AlarmApiRoutes::handles(const QString &name) const
{
    return m_routes.contains(name);
}

HttpResponse AlarmApiRoutes::handle(const QString &name, const TestServerRequest &request, const QUrlQuery &query)
{
    // A missing name yields a null member pointer, which is answered with 404.
    const Handler handler = m_routes.value(name, nullptr);
    if (!handler)
        return notFound(QStringLiteral("no such call"));
    return (this->*handler)(request, query);
}

HttpResponse AlarmApiRoutes::alarmList(const TestServerRequest &, const QUrlQuery &query)
{
    int pageIndex = 0;
    int pageSize = 0;
    int priority = 0;
    int method = 0;
    // All four integers are required and pageSize must be positive. A priority or method of 0
    // means no filter on that field. A negative pageIndex is passed on and gives an empty page.
    if (!intItem(query, "pageindex", &pageIndex) || !intItem(query, "pagesize", &pageSize)
        || !intItem(query, "priority", &priority) || !intItem(query, "method", &method) || pageSize <= 0)
        return badRequest(QStringLiteral("pageindex, pagesize, priority and method expected"));
    const QString search = item(query, "q");
    // Oldest first: the dashboard finds the latest alarms on the last page.
    QList<QJsonObject> alarms = m_data.alarms();
    // Compares the AlarmTime text, not parsed dates. The sort is stable, so alarms with equal
    // times keep their seed order.
    std::stable_sort(alarms.begin(), alarms.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("AlarmTime")).toString() < b.value(QLatin1String("AlarmTime")).toString();
    });
    QList<QJsonObject> matching;
    for (const QJsonObject &alarm : alarms) {
        if (priority != 0 && alarm.value(QLatin1String("AlarmPriority")).toInt() != priority)
            continue;
        if (method != 0 && alarm.value(QLatin1String("AlarmMethod")).toInt() != method)
            continue;
        if (!search.isEmpty() && !alarmMatches(alarm, search))
            continue;
        matching.append(alarm);
    }
    // count is the number of all matching alarms, data only the page. For example, with 25
    // matches, pageIndex 2 and pageSize 10 give items 20 to 24: five entries, count 25.
    return HttpResponse::json(QJsonObject{{QStringLiteral("count"), matching.size()},
                                          {QStringLiteral("data"), publicArray(page(matching, pageIndex * pageSize, pageSize))}});
}

HttpResponse AlarmApiRoutes::deleteAlarm(const TestServerRequest &request, const QUrlQuery &)
{
    // Any method other than POST gets 405 before the body is read.
    if (request.method != "POST")
        return HttpResponse::text(405, "POST expected");
    QList<MultipartPart> parts;
    if (!parseMultipart(request.header("Content-Type"), request.body, &parts))
        return badRequest(QStringLiteral("multipart/form-data expected"));
    // The first part named "alarmids" decides the answer; other parts are skipped.
    for (const MultipartPart &part : parts) {
        if (part.name != "alarmids")
            continue;
        const QJsonDocument ids = QJsonDocument::fromJson(part.body);
        if (!ids.isArray())
            return badRequest(QStringLiteral("alarmids must be a JSON array"));
        QList<int> list;
        for (const QJsonValue &id : ids.array()) {
            if (!id.isDouble())
                return badRequest(QStringLiteral("alarm ids must be numbers"));
            list.append(id.toInt());
        }
        return HttpResponse::envelope({{QStringLiteral("Deleted"), m_data.removeAlarms(list)}});
    }
    return badRequest(QStringLiteral("part alarmids expected"));
}

HttpResponse AlarmApiRoutes::clearAlarm(const TestServerRequest &, const QUrlQuery &)
{
    // No method or body check: any request to this name clears all alarms.
    m_data.clearAlarms();
    return HttpResponse::envelope({});
}
