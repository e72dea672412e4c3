#include "ZVWebPageController.h"

#include "ZVWebCookieMirror.h"

#include "ZVView.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

ZVWebPageController::ZVWebPageController(QObject *parent)
    : ZVController(parent)
{
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _webView = new QWebEngineView;
    // The page is the view's child, so it goes before the profile it uses.
    _webView->setPage(new QWebEnginePage(ZVWebCookieMirror::sharedProfile(), _webView));
    layout->addWidget(_webView);
    setView(view);
    connect(_webView, &QWebEngineView::loadStarted, this,
            [this] { startTask(QStringLiteral("load")); });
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
