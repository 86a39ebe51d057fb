#pragma once

#include <QQmlNetworkAccessManagerFactory>

// Gives a QML engine LimitedAccessManagers for pictures: whatever the pages load over the
// network (Image, AnimatedImage; the pages send no XMLHttpRequest) is held to the answer
// size limit and the pictures' stall limit. The engine asks from its loader threads as well;
// the factory outlives every engine.
class LimitedAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static LimitedAccessManagerFactory *instance();

    QNetworkAccessManager *create(QObject *parent) override;
};
