#include "WebEngineSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>
#include <QtGlobal>

#include <unistd.h>

// QtGui's own: the context every context made with Qt::AA_ShareOpenGLContexts shares with.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace zv {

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
    if (!application || application->thread() != QThread::currentThread()
        || qt_gl_global_share_context())
        return;
    static QOpenGLContext *shared = nullptr;
    shared = new QOpenGLContext;
    shared->setFormat(QSurfaceFormat::defaultFormat());
    shared->create();
    qt_gl_set_global_share_context(shared);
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
