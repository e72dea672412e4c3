#include "WebEngineSetup.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>
#include <QtGlobal>

#include <unistd.h>

// QtGui's own: the context every context made with Qt::AA_ShareOpenGLContexts shares with.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

Q_LOGGING_CATEGORY(lcWebEngineSetup, "zarvel.webengine")

namespace zv {

namespace {

// The renderer's name as the context reports it once current on a small off-screen surface;
// empty when no context can be made current (no GL at all, or a GL set-up that fails).
QByteArray rendererOf(QOpenGLContext *context)
{
    if (!context || !context->isValid())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(
        context->functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context->doneCurrent();
    return renderer;
}

// Picks how web views draw, once, before the first one exists. Their page compositor needs a
// GPU: on a software rasteriser or without GL (remote X, virtual machines, a virtual X server)
// the engine's GPU compositing fails and the views stay blank, so the scene graph that shows
// them then draws in software. A back end the user chose is left as it is.
void chooseWebViewDrawing(QOpenGLContext *context)
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        return;
    const QByteArray renderer = rendererOf(context);
    if (!webViewsNeedSoftwareDrawing(renderer))
        return;
    qputenv("QT_QUICK_BACKEND", "software");
    qCInfo(lcWebEngineSetup).noquote()
        << "Web views draw in software:"
        << (renderer.isEmpty() ? QByteArray("no OpenGL context could be used")
                               : "the OpenGL renderer is " + renderer);
}

} // namespace

bool webViewsNeedSoftwareDrawing(QByteArrayView renderer)
{
    if (renderer.isEmpty())
        return true;
    static const QByteArrayList softwareRenderers = {
        "llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader",
    };
    const QByteArray name = renderer.toByteArray().toLower();
    for (const QByteArray &software : softwareRenderers)
        if (name.contains(software.toLower()))
            return true;
    return false;
}

void prepareWebEngineBeforeApplication(WebEngineContext context)
{
    if (context == WebEngineContext::AtStart)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void prepareWebEngineForFirstView()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application || application->thread() != QThread::currentThread())
        return;
    if (QOpenGLContext *existing = qt_gl_global_share_context()) {
        chooseWebViewDrawing(existing);
        return;
    }
    static QOpenGLContext *shared = nullptr;
    shared = new QOpenGLContext;
    shared->setFormat(QSurfaceFormat::defaultFormat());
    shared->create();
    qt_gl_set_global_share_context(shared);
    chooseWebViewDrawing(shared);
    // Ends with the application, before the platform integration goes.
    qAddPostRoutine([] {
        if (qt_gl_global_share_context() == shared)
            qt_gl_set_global_share_context(nullptr);
        delete shared;
        shared = nullptr;
    });
    // Views and widgets that draw with OpenGL look for the attribute.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace zv
