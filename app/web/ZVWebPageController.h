#pragma once

#include "ZVController.h"

#include <QUrl>

class QWebEngineView;

// A page that shows web content in a browser tab (the welcome page, newsletters): a web view
// on the shared, cookie-mirrored profile filling the page. The web view lives as long as the
// page, also while its tab is in the background.
class ZVWebPageController : public ZVController
{
    Q_OBJECT

public:
    explicit ZVWebPageController(QObject *parent = nullptr);
    ~ZVWebPageController() override;

    QWebEngineView *webView() const { return _webView; }
    void load(const QUrl &url);
    void setHtml(const QString &html, const QUrl &baseUrl = {});

    // Stops loading.
    void cancel() override;
    void reload() override;

private:
    QWebEngineView *_webView = nullptr;
};
