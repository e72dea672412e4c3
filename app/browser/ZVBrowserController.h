#pragma once

#include "ZVController.h"
#include "ZVKitServices.h"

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
//
// It is the kit's browser service. Until the store pages exist, a store object, performer or
// search opens a placeholder page titled with its name or text, one tab per object (an open
// tab whose page shows an equal object, or the same text, is reused).
class ZVBrowserController : public ZVController, public ZVKitBrowserService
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
    // Whether there is a tab to close, and closing the one at the front.
    bool canCloseTab() const;
    void closeVisibleTab();

    void showObject(const ZVObjectPtr &object, bool makeActive) override;
    void showPerformer(const ZVPerformerPtr &performer, bool makeActive) override;
    void searchForAllMatching(const QString &text) override;

private:
    ZVBrowserController();

    ZVController *controllerOfTab(int index) const;
    void closeTab(int index);
    void updatePlaceholder();
    // The tab of a page whose represented object is equal to this one, or a new placeholder.
    void showPlaceholderPage(const QVariant &representedObject, const QString &title,
                             bool makeActive);

    std::shared_ptr<SourceItem> _browserSourceItem;
    // Owned by the content view, which the controller owns.
    QTabWidget *_tabView = nullptr;
    QLabel *_placeholderLabel = nullptr;
    QStackedLayout *_stack = nullptr;
};
