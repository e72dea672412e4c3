#pragma once

#include <QWebEnginePage>

// A page of our own resources (the welcome page, the help book): its own links inside the
// resources load in place when allowed; every other link a person clicks goes to the desktop
// opener (http, https and mailto only) and the page stays, also when the link asks for a new
// window.
class ZVLocalWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit ZVLocalWebPage(bool keepsResourceLinks, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    bool _keepsResourceLinks;
};
