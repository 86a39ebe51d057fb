/*
 * Turns the configured back-end name into a GraphicsBackendChoice, applies it before the
 * application object exists, and checks it with GraphicsApiProbe once that object exists. The
 * calls run in the order fromName, apply, then settle before any window is made, because settle
 * may replace the API through QQuickWindow::setGraphicsApi. A failing API falls back to desktop
 * OpenGL, and from there to the software renderer.
 */
#include "graphicsbackend.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQuickWindow>

#include "graphicsapiprobe.h"

// Names match exactly, case and blanks included: "opengles" picks OpenGL with AA_UseOpenGLES,
// while "Vulkan" reaches the last branch and gets desktop OpenGL with named false.
GraphicsBackendChoice GraphicsBackendChoice::fromName(const QString &name)
{
    GraphicsBackendChoice choice;
    if (name == QLatin1String("vulkan")) {
        choice.api = QSGRendererInterface::Vulkan;
    } else if (name == QLatin1String("opengles")) {
        choice.api = QSGRendererInterface::OpenGL;
        choice.setsAttribute = true;
        choice.attribute = Qt::AA_UseOpenGLES;
    } else if (name == QLatin1String("d3d11")) {
        choice.api = QSGRendererInterface::Direct3D11;
    } else if (name == QLatin1String("metal")) {
        choice.api = QSGRendererInterface::Metal;
    } else if (name == QLatin1String("software")) {
        choice.api = QSGRendererInterface::Software;
    } else {
        choice.api = QSGRendererInterface::OpenGL;
        choice.setsAttribute = true;
        choice.attribute = Qt::AA_UseDesktopOpenGL;
        // An empty name or "opengl" is the default itself, so only the other unknown names are
        // flagged for the log.
        choice.named = name.isEmpty() || name == QLatin1String("opengl");
    }
    return choice;
}

void GraphicsBackendChoice::apply() const
{
    QQuickWindow::setGraphicsApi(api);
    // Only the two OpenGL choices carry an application attribute, and Qt takes such attributes
    // only before the application object is built.
    if (setsAttribute)
        QCoreApplication::setAttribute(attribute);
}

namespace {

// Quoted, so that blanks in the value show.
QString quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

QSGRendererInterface::GraphicsApi GraphicsBackendChoice::settle(const QString &configuredName) const
{
    // OpenGL ES is recognised by its attribute, because api is OpenGL for both OpenGL choices.
    const bool openGles = setsAttribute && attribute == Qt::AA_UseOpenGLES;
    const QString why = GraphicsApiProbe::whyNot(api, openGles);
    // The unknown-name notice is logged before the probe result is checked, so it appears even
    // when OpenGL then starts.
    if (!named)
        qInfo().noquote() << "Graphics back end" << quoted(configuredName) << "names none this client knows: using OpenGL";
    if (why.isEmpty())
        return api;
    // When the choice already was desktop OpenGL, its probe result is reused rather than run
    // again, and a failure goes straight to software.
    const bool wasDesktopOpenGl = api == QSGRendererInterface::OpenGL && !openGles;
    const QString whyNoOpenGl = wasDesktopOpenGl ? why : GraphicsApiProbe::whyNot(QSGRendererInterface::OpenGL, false);
    // The window does not exist yet: the scene graph takes the API set now.
    if (whyNoOpenGl.isEmpty()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        qInfo().noquote() << "Graphics back end" << configuredName << "cannot start here (" + why
                                    + "): falling back to OpenGL";
        return QSGRendererInterface::OpenGL;
    }
    // Reached only when neither the chosen API nor desktop OpenGL can start; the log names both
    // reasons unless they are the same probe.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (wasDesktopOpenGl)
        qInfo().noquote() << "Graphics back end OpenGL cannot start here (" + why
                                    + "): falling back to the software renderer";
    else
        qInfo().noquote() << "Graphics back end" << configuredName << "cannot start here (" + why
                                    + "), nor OpenGL (" + whyNoOpenGl + "): falling back to the software renderer";
    return QSGRendererInterface::Software;
}

QSurfaceFormat surfaceFormatWithSamples(const QSurfaceFormat &base, int multiSampleSize)
{
    QSurfaceFormat format = base;
    // A count of zero or less keeps the sample count of base as it is.
    if (multiSampleSize > 0)
        format.setSamples(multiSampleSize);
    return format;
}
