/*
 * Sorts the navigations of a local page into those it loads itself and those that leave for the
 * desktop's opener. Clicked links are decided in acceptNavigationRequest(); a request for a new
 * window gets a page without a view, which only learns the address.
 */
#include "ZVLocalWebPage.h"

#include "ZVWorkspace.h"

#include <QWebEngineProfile>

ZVLocalWebPage::ZVLocalWebPage(bool keepsResourceLinks, QObject *parent)
    : QWebEnginePage(parent)
    , _keepsResourceLinks(keepsResourceLinks)
{}

bool ZVLocalWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    // The page's own load() also passes through here, so it must be let through.
    if (type != NavigationTypeLinkClicked)
        return true;
    if (_keepsResourceLinks && url.scheme() == QLatin1String("qrc"))
        return true;
    ZVWorkspace::openLinkURL(url);
    return false;
}

namespace {

// Takes the address of a new-window request to the desktop's opener, then goes.
class NewWindowCatcher : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.isEmpty() || url.scheme() == QLatin1String("about"))
            return false;
        // deleteLater() waits for the event loop, so the flag stops a second request from opening
        // another link.
        if (!_taken)
            ZVWorkspace::openLinkURL(url);
        _taken = true;
        deleteLater();
        return false;
    }

private:
    bool _taken = false;
};

} // namespace

QWebEnginePage *ZVLocalWebPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), this);
}
