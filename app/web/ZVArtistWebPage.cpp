/*
 * Displays HTML handed to it and stays on it: a one-shot flag admits the load that showHtml
 * starts, and clicks go to a handler instead of navigating.
 */
#include "ZVArtistWebPage.h"

#include "ZVArtistHtml.h"

#include <QColor>
#include <QWebEngineSettings>

ZVArtistWebPage::ZVArtistWebPage(LinkHandler handler, QObject *parent)
    : QWebEnginePage(parent)
    , _handler(std::move(handler))
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    setBackgroundColor(QColor(Qt::transparent));
}

void ZVArtistWebPage::showHtml(const QString &html)
{
    _html = html;
    // Set before setHtml, whose load has to pass acceptNavigationRequest.
    _loadAllowed = true;
    setHtml(html, ZVArtistHtml::kBaseUrl);
}

// The first main-frame request after showHtml uses up the permission, so a second one is refused
// until showHtml runs again. Subframe requests are refused without using it up.
bool ZVArtistWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type,
                                              bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        if (_handler)
            _handler(url);
        return false;
    }
    if (isMainFrame && _loadAllowed) {
        _loadAllowed = false;
        return true;
    }
    return false;
}

QWebEnginePage *ZVArtistWebPage::createWindow(WebWindowType)
{
    // Returning no page makes the engine drop the request for a window.
    return nullptr;
}
