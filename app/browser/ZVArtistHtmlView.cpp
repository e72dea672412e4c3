/*
 * Shows the artist pages as rich text and hands each clicked link to a handler instead of
 * following it. The constructor sets the colours and turns navigation off; showHtml then replaces
 * the page, and loadResource answers the page's requests for pictures and styles from the built-in
 * resources.
 */
#include "ZVArtistHtmlView.h"

#include "ArtistResources.h"
#include "ZVArtistHtml.h"

#include "ZVScroller.h"

#include <QFile>
#include <QPalette>

namespace {

// The pages' ground, text and link colours (as the templates' style sheet has them).
const QColor kGround(0x1e, 0x1e, 0x1e);
const QColor kText(0xd8, 0xd8, 0xd8);
const QColor kLink(0x8f, 0xc6, 0xff);

} // namespace

ZVArtistHtmlView::ZVArtistHtmlView(LinkHandler handler, QWidget *parent)
    : QTextBrowser(parent)
    , _handler(std::move(handler))
{
    // With both off a click does nothing but emit anchorClicked, which is passed to the handler
    // below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(16);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kGround);
    colours.setColor(QPalette::Text, kText);
    colours.setColor(QPalette::Link, kLink);
    colours.setColor(QPalette::LinkVisited, kLink);
    setPalette(colours);
    ZVScroller::install(this);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (_handler)
            _handler(url);
    });
}

void ZVArtistHtmlView::showHtml(const QString &html)
{
    // Kept because the document's own HTML would be a rewritten form of it.
    _html = html;
    setHtml(html);
}

void ZVArtistHtmlView::setDrawsBackground(bool draws)
{
    setAutoFillBackground(draws);
    viewport()->setAutoFillBackground(draws);
}

QVariant ZVArtistHtmlView::loadResource(int, const QUrl &name)
{
    // Only the templates' folder in the resources: no file, no network, nothing above it.
    const QUrl url = ZVArtistHtml::kBaseUrl.resolved(name);
    const QString path = url.path();
    // Checked after resolving: "a.png" becomes "/html/artist/a.png" and passes, while "../a.png"
    // becomes "/html/a.png" and fails.
    if (url.scheme() != QLatin1String("qrc") || !path.startsWith(ZVArtistHtml::kBaseUrl.path())
        || path.contains(QLatin1String("/../")) || !url.host().isEmpty())
        return {};
    zvInitArtistResources();
    QFile file(QLatin1Char(':') + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
