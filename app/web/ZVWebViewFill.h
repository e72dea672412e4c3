#pragma once

#include "FlushLayout.h"
#include "ZVController.h"
#include "ZVView.h"

#include "desktop/WebEngineSetup.h"

#include <QString>
#include <QWebEngineView>

// Gives controller a new root view that a web view fills edge to edge, and answers the web
// view: named name, showing the page makePage(webView) makes as the web view's child.
template<class MakePage>
QWebEngineView *zvFillViewWithWebView(ZVController *controller, const QString &name,
                                      MakePage makePage)
{
    zv::prepareWebEngineForFirstView();
    auto *view = new ZVView;
    auto *webView = new QWebEngineView(view);
    webView->setObjectName(name);
    webView->setPage(makePage(webView));
    zv::flushColumn(view)->addWidget(webView);
    controller->setView(view);
    return webView;
}
