#pragma once

#include "ZVController.h"
#include "ZVServices.h"

#include "foundation/NotificationCenter.h"
#include "ui/TabBar.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QMenu;
class SourceItem;
class ZVBrowserItem;
class ZVBrowserTabContainerView;
class ZVBrowserTabStyle;
class ZVTabView;

// The browser: one process-wide page with a tab per store object, Echofind track or search
// (and pages other parts build), in a tab strip of its own over a stack of pages. Opening an
// object that already has a tab brings that tab back. Each tab's identifier is a
// ZVBrowserItem holding its page, which the browser owns. At quit it can remember the store
// objects of its tabs ("savedBrowserSession") and reopen them when the configuration has
// loaded.
//
// It makes its "Browser" source row with itself as the row's controller, and is the kit's
// browser service. Main thread only.
class ZVBrowserController : public ZVController,
                            public ZVBrowserService,
                            public zv::TabBarDelegate
{
    Q_OBJECT

public:
    // The tags of the tab context menu's items whose state follows the clicked tab:
    // "closeOtherTabs:" (more than one tab open), "reloadTab:" (a store object's page).
    enum TabMenuTag { CloseOtherTabsTag = 1001, ReloadTabTag = 1002 };
    // The tag of the application menu's return item that validateMenuItem answers (the same
    // number, in another menu).
    enum ReturnMenuTag { ReturnItemTag = 1001 };

    // Made on first use and never destroyed (its view must not outlive the application).
    static ZVBrowserController &sharedInstance();

    // The program's allocator policy for the time closed pages' memory goes back (set once, at
    // the program's start): called with true when a run of tab closes begins and with false
    // once the idle workers have ended and the heaps were trimmed.
    static void setFreedMemoryPolicy(std::function<void(bool givingBack)> policy);
    ~ZVBrowserController() override;

    // Open the object's tab, or bring back the open one, then activate it (activateTab). A
    // track given with a release is selected in the page only when the tab is new.
    void showRelease(const ZVReleasePtr &release, bool makeActive);
    void showRelease(const ZVReleasePtr &release, const ZVTrackPtr &track,
                     bool makeActive) override;
    void showChart(const ZVChartPtr &chart, bool makeActive);
    void showLabel(const ZVLabelPtr &label, bool makeActive);
    // The tracks similar to the track, in a tab of their own; only an Echofind tab of an
    // equal track is reused.
    void showEchofindForTrack(const ZVTrackPtr &track, bool makeActive) override;

    // A track shows its release (always brought forward); a release, chart, performer or
    // label goes to its own show operation; anything else is ignored.
    void showObject(const ZVObjectPtr &object, bool makeActive) override;
    // As showObject with makeActive, and its tab comes in front whatever the browser showed:
    // a link handed over from outside is what the user asked to see now.
    void showObjectInFront(const ZVObjectPtr &object);
    void showPerformer(const ZVPerformerPtr &performer, bool makeActive) override;
    // Opens or reuses the store search tab of the text (letter case counts), always active.
    void searchForAllMatching(const QString &text) override;

    // Puts an already built page into a new tab (never reuses one). The browser takes the
    // page over (as its QObject child) and deletes it when its tab is closed.
    void showViewFromController(ZVController *controller, const QString &title, const QImage &icon,
                                bool makeActive);

    // The first tab, in order, whose page's represented object is equal to the object (store
    // objects by class and identifier, strings by text); null when none.
    ZVBrowserItem *tabViewItemForObject(const QVariant &object) const;

    // The strip, the page stack and the tabs in order. The strip and the page stack are built
    // on first use (when first shown, when a tab opens, or when one of them is asked for);
    // until then there are no tabs.
    zv::TabBar *tabControl() const { return built()._tabControl; }
    ZVTabView *tabView() const { return built()._tabView; }
    bool hasView() const { return _viewBuilt; }
    QList<ZVBrowserItem *> items() const;
    ZVBrowserItem *selectedItem() const;
    // The page of the tab at the front, or none.
    ZVController *selectedController() const;
    QWidget *controlsView() const { return built()._controlsView; }
    QAbstractButton *returnButton() const { return built()._returnButton; }

    bool canCloseTab() const;
    // Cancels the selected page and removes its tab.
    void closeVisibleTab();

    // The tab context menu, prepared for the tab (each item carries it).
    QMenu *contextMenu() const { return built()._contextMenu; }
    QMenu *prepareContextMenu(ZVBrowserItem *item);
    // Context-menu actions on the tab the sender (a menu item) carries.
    void closeTab(QObject *sender);
    void closeOtherTabs(QObject *sender);
    void closeAllTabs(QObject *sender);
    void reloadTab(QObject *sender);
    void reloadAllTabs(QObject *sender);
    // The menu item's tag (its "tag" property; 0 when none).
    static int menuItemTag(const QObject *item);

    // The return button: selects the source item shown before, when there is one.
    void showPreviousSourceItem(QObject *sender) override;
    bool validateAction(const QString &action, QObject *item) override;

    // Forwarded to the selected page.
    void makeActive() override;
    QWidget *accessoryView() const override;
    bool containsItem(const ZVObjectPtr &item) const override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    // Remembers the represented objects of the tabs, or forgets them ("saveBrowserSession").
    void saveSession();
    // Reopens the remembered release, chart, artist, label and Echofind tabs in the background.
    void loadSession();
    // The objects of the tabs remembered in data (the stored form of "saveBrowserSession");
    // a tab that cannot be read is left out and logged.
    static QList<ZVObjectPtr> sessionObjects(const QByteArray &data);

    // The selected page's status, or the browser's own (empty) without a tab.
    void showStatusInBottomBar() override;

    // TabBarDelegate
    QString toolTipForTab(zv::TabBar &bar, int index) override;
    QMenu *menuForTab(zv::TabBar &bar, int index) override;

private:
    enum class Kind { Release, Chart, Artist, Label, Echofind, Search };

    ZVBrowserController();

    // Builds the screen once (the strip, the page stack, the context menu); answers this
    // controller.
    const ZVBrowserController &built() const;
    void buildView();
    void loadView() override;
    void showStoreObject(Kind kind, const QVariant &object, const ZVTrackPtr &track,
                         bool makeActive);
    // The same for a store object, when there is one.
    template<class T>
    void showStoreObject(Kind kind, const std::shared_ptr<T> &object, const ZVTrackPtr &track,
                         bool makeActive);
    // A new page of the kind, set up with its object (delegate first).
    ZVController *makePage(Kind kind, const QVariant &object, ZVBrowserItem *item,
                           const ZVTrackPtr &track);
    ZVBrowserItem *addTab(ZVController *page, ZVBrowserItem *item, const QString &label,
                          const QString &toolTip, const QImage &icon);
    void activateTab(ZVBrowserItem *item, bool makeActive);
    int indexOfItem(const ZVBrowserItem *item) const;
    ZVBrowserItem *itemAt(int index) const;
    // Cancels the page, takes the tab away and deletes page and item later.
    void removeTab(ZVBrowserItem *item);
    void discard(ZVBrowserItem *item, QWidget *page);
    void tabClosedByBar(QObject *identifier, QWidget *page);
    void tabSelected(int index);
    void numberOfTabsChanged();
    void updateTab(ZVBrowserItem *item);
    // A tab whose label follows its page's represented object takes its current name.
    void updateLabel(ZVBrowserItem *item);
    static ZVBrowserItem *itemFromSender(QObject *sender);

    std::shared_ptr<SourceItem> _browserSourceItem;
    std::unique_ptr<ZVBrowserTabStyle> _style;
    // Owned by the content view, which the controller owns.
    ZVBrowserTabContainerView *_container = nullptr;
    zv::TabBar *_tabControl = nullptr;
    ZVTabView *_tabView = nullptr;
    QWidget *_controlsView = nullptr;
    QAbstractButton *_returnButton = nullptr;
    QMenu *_contextMenu = nullptr;
    // The tabs whose label follows their page's object (not the fixed ones).
    QList<QPointer<ZVBrowserItem>> _namedItems;
    zv::ObserverToken _configurationObserver = 0;
    bool _viewBuilt = false;
};
