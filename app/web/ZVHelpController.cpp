/*
 * Shows the help pages in one browser tab and reuses it while it is open. openHelpAnchor() first
 * looks for a living book: if there is one, it loads the anchor there and selects its tab,
 * otherwise it makes a book and hands it to the browser. Either way showAnchor() gets its address
 * from urlForAnchor(), which drops an anchor it does not accept.
 */
#include "ZVHelpController.h"

#include "ZVLocalWebPage.h"

#include "ZVBrowserController.h"
#include "ZVBrowserItem.h"
#include "ZVView.h"
#include "ZVWebViewFill.h"
#include "ui/TabBar.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QPointer<ZVHelpController> &openBook()
{
    // QPointer turns null when the book is destroyed, so the next request makes a new one instead
    // of using a dead pointer.
    static QPointer<ZVHelpController> book;
    return book;
}

} // namespace

QUrl ZVHelpController::urlForAnchor(const QString &anchor)
{
    QUrl url(QStringLiteral("qrc:/html/help/index.html"));
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // "a b" or an empty anchor fails the pattern, so the URL keeps no fragment.
    if (valid.match(anchor).hasMatch())
        url.setFragment(anchor);
    return url;
}

ZVHelpController *ZVHelpController::openHelpAnchor(const QString &anchor)
{
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    if (ZVHelpController *book = openBook()) {
        book->showAnchor(anchor);
        const QList<ZVBrowserItem *> items = browser.items();
        // The position in items() serves as the tab index.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->controller() == book)
                browser.tabControl()->selectTab(int(i));
        }
        return book;
    }
    auto *book = new ZVHelpController;
    openBook() = book;
    book->showAnchor(anchor);
    browser.showViewFromController(book, tr("Zarvel Help"), QImage(), true);
    return book;
}

ZVHelpController::ZVHelpController(QObject *parent)
    : ZVController(parent)
{
    _webView = zvFillViewWithWebView(this, QStringLiteral("helpWebView"), [](QWebEngineView *web) {
        return new ZVLocalWebPage(true, web);
    });
    _webView->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    _webView->page()->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    setStatus(tr("Zarvel Help"));
    awakeFromNib();
}

ZVHelpController::~ZVHelpController() = default;

void ZVHelpController::showAnchor(const QString &anchor)
{
    _webView->load(urlForAnchor(anchor));
}
