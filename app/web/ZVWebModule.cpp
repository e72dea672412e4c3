// The web module's entry: the views that AppController and the artist page make through
// ZVWebViews.
#include "ZVArtistBioController.h"
#include "ZVArtistInfoController.h"
#include "ZVHTMLMailViewerController.h"
#include "ZVWebViews.h"
#include "ZVWelcomeController.h"

namespace {

class ZVWebModuleViews final : public ZVWebViews
{
public:
    ZVController *createWelcomeController() override { return new ZVWelcomeController; }

    void openMailViewerController(const QString &path, MailViewerShow show) override
    {
        ZVHTMLMailViewerController::open(
            path, [show](ZVHTMLMailViewerController *viewer) { show(viewer, viewer->title()); });
    }

    ZVArtistInfoSection *createArtistInfoController(QObject *parent) override
    {
        return new ZVArtistInfoController(parent);
    }

    ZVArtistBioWindow *createArtistBioController(const LFMArtistPtr &artist) override
    {
        return new ZVArtistBioController(artist);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT ZVWebViews *zvWebViewsEntry()
{
    static ZVWebModuleViews views;
    return &views;
}
