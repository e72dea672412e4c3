// The web module's entry: the views that AppController and the artist page make through
// ZVWebViews.
#include "ZVHTMLMailViewerController.h"
#include "ZVWebViews.h"
#include "ZVWelcomeController.h"

#include "desktop/WebEngineSetup.h"

#include <QApplication>
#include <QPointer>
#include <QWebEngineView>

namespace {

class ZVWebModuleViews final : public ZVWebViews
{
public:
    // The web engine finds the OpenGL context it shares with the widgets when it starts: each
    // view that starts it sets the context up first.
    ZVController *createWelcomeController() override
    {
        zv::prepareWebEngineForFirstView();
        return new ZVWelcomeController;
    }

    void openMailViewerController(const QString &path, MailViewerShow show) override
    {
        zv::prepareWebEngineForFirstView();
        ZVHTMLMailViewerController::open(
            path, [show](ZVHTMLMailViewerController *viewer) { show(viewer, viewer->title()); });
    }

    void releasePages() override
    {
        // Every page of the module belongs to a view (or to a page of one): the views go,
        // outermost first (a view inside another goes with it).
        QList<QPointer<QWebEngineView>> views;
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *view = qobject_cast<QWebEngineView *>(widget))
                views.append(view);
        for (const QPointer<QWebEngineView> &view : std::as_const(views))
            delete view.data();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT ZVWebViews *zvWebViewsEntry()
{
    static ZVWebModuleViews views;
    return &views;
}
