#pragma once

#include <QSGRendererInterface>
#include <QString>
#include <QSurfaceFormat>

// The scene-graph API picked from the configured back-end name, applied before
// the application object exists.
struct GraphicsBackendChoice
{
    QSGRendererInterface::GraphicsApi api = QSGRendererInterface::OpenGL;
    bool setsAttribute = false;
    Qt::ApplicationAttribute attribute = Qt::AA_UseDesktopOpenGL;
    // The configured value names this API (none named: the default, OpenGL). A value that
    // names none ("Vulkan", " vulkan", "foo") runs on OpenGL, and the log says so.
    bool named = true;

    static GraphicsBackendChoice fromName(const QString &name);
    void apply() const;
    // After the application object exists and before any window: keeps the API when this
    // machine can start it, else falls back to desktop OpenGL, and where that cannot start
    // either to the software renderer; logs which one and why. Returns the API in use. The
    // configured name is left as it is.
    QSGRendererInterface::GraphicsApi settle(const QString &configuredName) const;
};

// The default surface format, with the sample count only when it is positive.
QSurfaceFormat surfaceFormatWithSamples(const QSurfaceFormat &base, int multiSampleSize);
