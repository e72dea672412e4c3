#pragma once

#include <QWebEnginePage>

#include <functional>

// The page of the artist information and biography views: JavaScript, file and remote
// access off, unknown schemes refused, no new windows. Only the load that showHtml starts is
// let through; every link a person clicks goes to the link handler and the page stays.
class ZVArtistWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using LinkHandler = std::function<void(const QUrl &url)>;

    explicit ZVArtistWebPage(LinkHandler handler, QObject *parent = nullptr);

    // Where clicked links go from now on; none drops them.
    void setLinkHandler(LinkHandler handler) { _handler = std::move(handler); }
    // Loads the HTML with the templates' base URL.
    void showHtml(const QString &html);
    QString html() const { return _html; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    LinkHandler _handler;
    QString _html;
    bool _loadAllowed = false;
};
