/*
 * Tells, for each scene-graph API, whether this machine can start it: the answer is an empty
 * string when it can, else a reason. whyNot dispatches on the API. Software always passes, and
 * Direct3D 11 and Metal pass only on their own platform. OpenGL and Vulkan are tried for real by
 * creating a context or an instance. Every object made while probing is local and is destroyed on
 * return.
 */
#include "graphicsapiprobe.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(vulkan)
#include <QVulkanFunctions>
#include <QVulkanInstance>
#endif

QString GraphicsApiProbe::whyNot(QSGRendererInterface::GraphicsApi api, bool openGles)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return QString();
    case QSGRendererInterface::OpenGL:
        return whyNoOpenGl(openGles);
    case QSGRendererInterface::Vulkan:
        return whyNoVulkan();
    case QSGRendererInterface::Direct3D11:
#ifdef Q_OS_WIN
        return QString();
#else
        return QStringLiteral("Direct3D 11 exists on Windows only");
#endif
    case QSGRendererInterface::Metal:
#ifdef Q_OS_MACOS
        return QString();
#else
        return QStringLiteral("Metal exists on macOS only");
#endif
    default:
        return QStringLiteral("not a graphics API of this client");
    }
}

// An instance alone is not enough: the scene graph also needs a device to draw on.
QString GraphicsApiProbe::whyNoVulkan()
{
#if QT_CONFIG(vulkan)
    QVulkanInstance instance;
    // errorCode is compared with VK_SUCCESS to tell a window system without Vulkan apart from a
    // vkCreateInstance that was made and failed.
    if (!instance.create()) {
        // No Vulkan call was made when the window system itself offers none.
        return instance.errorCode() == VK_SUCCESS
            ? QStringLiteral("the window system offers no Vulkan")
            : QStringLiteral("no Vulkan instance could be created (VkResult %1)").arg(instance.errorCode());
    }
    uint32_t devices = 0;
    // With a null array, the call only stores the number of physical devices in devices; zero
    // means there is no device to draw on.
    instance.functions()->vkEnumeratePhysicalDevices(instance.vkInstance(), &devices, nullptr);
    return devices > 0 ? QString() : QStringLiteral("Vulkan has no device here");
#else
    return QStringLiteral("this Qt was built without Vulkan");
#endif
}

QString GraphicsApiProbe::whyNoOpenGl(bool openGles)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The ES probe takes the default format and asks for OpenGL ES 2.0 on top of it; the desktop
    // probe uses the default format unchanged.
    if (openGles) {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(2, 0);
    }
    QOpenGLContext context;
    context.setFormat(format);
    const QString name = openGles ? QStringLiteral("OpenGL ES") : QStringLiteral("OpenGL");
    if (!context.create())
        return QStringLiteral("no %1 context could be created").arg(name);
    QOffscreenSurface surface;
    // The surface takes the format the context actually got, not the one asked for, so that
    // makeCurrent can pair them.
    surface.setFormat(context.format());
    surface.create();
    // Creating the context is not the whole test: it must also become current on a surface before
    // the API counts as usable.
    if (!context.makeCurrent(&surface))
        return QStringLiteral("the %1 context could not be made current").arg(name);
    context.doneCurrent();
    return QString();
}
