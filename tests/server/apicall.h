#pragma once

#include "httpresponse.h"
#include "seeddata.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

// What every group of REST calls reads its query items with and answers a bad call with.
namespace ApiCall {

inline QString item(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Reads an integer query item; false when it is missing or not a number.
inline bool intItem(const QUrlQuery &query, const char *key, int *value)
{
    bool ok = false;
    *value = item(query, key).toInt(&ok);
    return ok;
}

inline HttpResponse badRequest(const QString &text)
{
    return HttpResponse::text(400, text.toUtf8());
}

inline HttpResponse notFound(const QString &text)
{
    return HttpResponse::text(404, text.toUtf8());
}

inline QJsonArray publicArray(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &object : objects)
        array.append(SeedData::publicObject(object));
    return array;
}

inline QList<QJsonObject> page(const QList<QJsonObject> &all, int start, int limit)
{
    if (start < 0 || limit <= 0 || start >= all.size())
        return {};
    return all.mid(start, limit);
}

} // namespace ApiCall
