#pragma once

#include <QSGRendererInterface>
#include <QString>

// Whether this machine can start a graphics API, asked before any window exists (it needs
// the application object). Each answer is empty when the API can be had, else says why not.
class GraphicsApiProbe
{
public:
    static QString whyNot(QSGRendererInterface::GraphicsApi api, bool openGles);

private:
    static QString whyNoVulkan();
    static QString whyNoOpenGl(bool openGles);
};
