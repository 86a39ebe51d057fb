/*
 * Hands every QML engine one factory whose managers carry only pictures, under the default answer
 * limit.
 */
#include "limitedaccessmanagerfactory.h"

#include "limitedaccessmanager.h"

LimitedAccessManagerFactory *LimitedAccessManagerFactory::instance()
{
    static LimitedAccessManagerFactory factory;
    return &factory;
}

QNetworkAccessManager *LimitedAccessManagerFactory::create(QObject *parent)
{
    return new LimitedAccessManager(parent, -1, LimitedAccessManager::Carries::Pictures);
}
