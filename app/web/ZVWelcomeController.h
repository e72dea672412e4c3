#pragma once

#include "ZVController.h"

#include <QString>

#include <functional>

class QWebEngineView;
class QWebChannel;

// The welcome page: our own page "html/welcome/index.html" of the resources, shown in a
// browser tab without a background of its own and with the dark scrollers. Link clicks go to
// the desktop's opener (http, https and mailto) and the page stays. The page's script reaches
// five operations as window.Controller: openHelpAnchor_(anchor), showReDownloads(),
// showAvailableDownloads(), showOfInterestManager() and showPreferences(). Nothing else of the
// application is reachable: the channel to the bridge lives in a script world of its own,
// and the page's shim only passes the five names on. Lives as long as its tab.
class ZVWelcomeController : public ZVController
{
    Q_OBJECT

public:
    // Where the five operations go (the application's controllers by default).
    struct Targets
    {
        std::function<void(const QString &anchor)> openHelpAnchor;
        std::function<void()> showReDownloads;
        std::function<void()> showAvailableDownloads;
        std::function<void()> showOfInterestManager;
        std::function<void()> showPreferences;
    };
    static Targets defaultTargets();

    explicit ZVWelcomeController(Targets targets = defaultTargets(), QObject *parent = nullptr);
    ~ZVWelcomeController() override;

    QWebEngineView *webView() const { return _webView; }
    const Targets &targets() const { return _targets; }

    // The page's address in the resources.
    static QUrl pageURL();

private:
    void awakeFromNib() override;

    Targets _targets;
    QWebEngineView *_webView = nullptr;
    QWebChannel *_channel = nullptr;
};
