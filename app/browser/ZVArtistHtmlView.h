#pragma once

#include <QTextBrowser>

#include <functional>

// The view of the artist information and biography pages: their HTML drawn as the toolkit's
// rich text, so that showing an artist starts no web engine. It runs no script and reads
// nothing outside the page but the templates' own resources ("html/artist"); it never
// navigates: every link a person clicks (or activates from the keyboard) goes to the link
// handler and the page stays. Its scrollers are the application's. Main thread only.
class ZVArtistHtmlView : public QTextBrowser
{
    Q_OBJECT

public:
    using LinkHandler = std::function<void(const QUrl &url)>;

    explicit ZVArtistHtmlView(LinkHandler handler = {}, QWidget *parent = nullptr);

    // Where clicked links go from now on; none drops them.
    void setLinkHandler(LinkHandler handler) { _handler = std::move(handler); }
    // Shows the HTML, its relative names resolved in the templates' folder.
    void showHtml(const QString &html);
    // The HTML last shown.
    QString html() const { return _html; }
    // Whether the view fills its background (the information page's dark ground); without,
    // what lies behind it shows through (the biography window's grain).
    void setDrawsBackground(bool draws);

    // The templates' resources by their names relative to the folder; nothing else.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    LinkHandler _handler;
    QString _html;
};
