#pragma once

#include "ZVController.h"

#include <QImage>
#include <QString>

#include <memory>

class QLabel;
class QStackedLayout;
class QTabWidget;
class SourceItem;

// The browser: one process-wide page whose view holds a tab per page that other parts put
// into it. It makes its "Browser" source row (a ZVBrowserSourceItem) with itself as the
// row's controller, and keeps the row alive (sourceItem() answers it). While no tab is
// open the view shows a placeholder text instead of the tabs.
class ZVBrowserController : public ZVController
{
    Q_OBJECT

public:
    // Made on first use and never destroyed (its view must not outlive the application).
    static ZVBrowserController &sharedInstance();

    // Puts the controller's view into a tab with the title and icon; a controller already
    // shown gets its tab back (title and icon updated) instead of a second one. The browser
    // takes the controller over (as its QObject child) and deletes it when its tab is
    // closed. With makeActive, the browser's row is selected in the source list and the tab
    // comes to the front; otherwise the tab stays where it is.
    void showViewFromController(ZVController *controller, const QString &title, const QImage &icon,
                                bool makeActive);

    // The tabs (a child of the content view).
    QTabWidget *tabView() const { return _tabView; }
    // The page of the tab at the front, or none.
    ZVController *selectedController() const;

private:
    ZVBrowserController();

    ZVController *controllerOfTab(int index) const;
    void closeTab(int index);
    void updatePlaceholder();

    std::shared_ptr<SourceItem> _browserSourceItem;
    // Owned by the content view, which the controller owns.
    QTabWidget *_tabView = nullptr;
    QLabel *_placeholderLabel = nullptr;
    QStackedLayout *_stack = nullptr;
};
