/*
 * Hosts web content on the shared profile and passes loading commands straight to the web view.
 * The view's load signals come back as the start and end of one task named "load", so the
 * controller's task state follows the page.
 */
#include "ZVWebPageController.h"

#include "ZVWebCookieMirror.h"

#include "ZVView.h"
#include "ZVWebViewFill.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

ZVWebPageController::ZVWebPageController(QObject *parent)
    : ZVController(parent)
{
    // The page is the web view's child, so it goes before the profile it uses.
    _webView = zvFillViewWithWebView(this, QString(), [](QWebEngineView *web) {
        return new QWebEnginePage(ZVWebCookieMirror::sharedProfile(), web);
    });
    connect(_webView, &QWebEngineView::loadStarted, this,
            [this] { startTask(QStringLiteral("load")); });
    // The success flag is not looked at: a failed load ends the task too. Both calls must use the
    // same name.
    connect(_webView, &QWebEngineView::loadFinished, this,
            [this] { finishTask(QStringLiteral("load")); });
}

ZVWebPageController::~ZVWebPageController() = default;

void ZVWebPageController::load(const QUrl &url)
{
    _webView->load(url);
}

void ZVWebPageController::setHtml(const QString &html, const QUrl &baseUrl)
{
    _webView->setHtml(html, baseUrl);
}

void ZVWebPageController::cancel()
{
    _webView->stop();
}

void ZVWebPageController::reload()
{
    _webView->reload();
}
