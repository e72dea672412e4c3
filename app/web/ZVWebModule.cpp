// The web module's entry: the views that AppController and the artist page make through
// ZVWebViews.
#include "ZVArtistBioController.h"
#include "ZVArtistInfoController.h"
#include "ZVHTMLMailViewerController.h"
#include "ZVWebViews.h"
#include "ZVWelcomeController.h"

#include <QApplication>
#include <QPointer>
#include <QWebEngineView>

namespace {

class ZVWebModuleViews final : public ZVWebViews
{
public:
    ZVController *createWelcomeController() override { return new ZVWelcomeController; }

    ZVController *createMailViewerController(const QString &path, QString *title) override
    {
        auto *viewer = new ZVHTMLMailViewerController(path);
        if (!viewer->hasHTMLContent()) {
            delete viewer;
            return nullptr;
        }
        if (title)
            *title = viewer->title();
        return viewer;
    }

    ZVArtistInfoSection *createArtistInfoController(QObject *parent) override
    {
        return new ZVArtistInfoController(parent);
    }

    ZVArtistBioWindow *createArtistBioController(const LFMArtistPtr &artist) override
    {
        return new ZVArtistBioController(artist);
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
