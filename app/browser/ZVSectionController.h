#pragma once

#include "ZVController.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QMenu;
class ZVAccessor;
class ZVSelectionBar;

namespace zv {
class SegmentedControl;
}

// The base of the paged, sectioned store pages: a section bar whose sections (tags from
// 1001) each show one list fed by one store request, back and forward page buttons with a
// menu of the pages in each direction, an optional items-per-page popup, and the refetch of
// pages that belong to a source row once their data is older than 1200 s. Everything that
// depends on the sections goes through the nine template operations below.
//
// Paging cancels the section's running request and starts a copy with a request context of
// its own for the other page; the copy replaces the section's request, so only the request
// in the field is heard and two quick clicks show the page asked for last. Main thread only.
class ZVSectionController : public ZVController
{
    Q_OBJECT

public:
    // Menu-item tags that validateAction handles: one page back, one page forward.
    static constexpr int kBackItemTag = 0;
    static constexpr int kForwardItemTag = 1;
    // Stale after this many seconds (strictly more).
    static constexpr double kRefetchInterval = 1200.0;

    explicit ZVSectionController(QObject *parent = nullptr);
    ~ZVSectionController() override;

    // Template operations, with the base behaviour.
    virtual bool hasFetchContentFinished() const { return true; }
    virtual void updateItemsPerPageControlState() {}
    virtual void pageDidChange() {}
    virtual void updateStatus() {}
    virtual void updateSections() {}
    virtual std::shared_ptr<ZVAccessor> accessorForSelectedSection() const { return nullptr; }
    virtual void setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &) {}
    virtual void resetAccessors() {}
    virtual ZVController *controllerForSelectedSection() const { return nullptr; }

    // Starts every request of the page; the base only empties the status.
    virtual void fetchContent();
    bool isFetchContentNeeded() const;
    virtual void sectionSelected(QObject *sender);
    virtual void itemsPerPageChanged(QObject *sender);
    // The tag of the popup's selected item, at least 1; 50 without a popup.
    int itemsPerPage() const;

    // Asks for another page of the accessor's results (ignored outside 1..totalPages).
    void changeToPageNumber(int pageNumber, const std::shared_ptr<ZVAccessor> &accessor);
    void navigationControlClicked(int segment);
    void navigationBack(QObject *sender);
    void navigationForward(QObject *sender);
    void navigationMenuItemClicked(QObject *item);
    // Rebuilds one of the two page menus.
    void menuNeedsUpdate(QMenu *menu);
    bool validateAction(const QString &action, QObject *item) override;
    void changeViewForSelectedSection();
    void updateNavigationControlEnabledState();

    void makeActive() override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;
    bool containsItem(const ZVObjectPtr &item) const override;
    QWidget *accessoryView() const override;

    QWidget *currentSectionView() const { return _currentSectionView; }
    QWidget *contentView() const { return _contentView; }
    ZVSelectionBar *selectionBar() const { return _selectionBar; }
    zv::SegmentedControl *navigationControls() const { return _navigationControls; }
    QMenu *forwardNavigationMenu() const { return _forwardNavigationMenu; }
    QMenu *backNavigationMenu() const { return _backNavigationMenu; }
    // Absent (null) on pages without one.
    QComboBox *itemsPerPageControl() const { return _itemsPerPageControl; }

    // The clock this page's refetch rule and date ranges read (null: the system clock).
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }
    QDateTime now() const;

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

protected:
    // Builds the page's view: the section bar with the page buttons (and, when asked, the
    // items-per-page popup of 25, 50, 100 and 150) on its right, over the content area.
    // Subclasses call it in their constructor, then awakeFromNib().
    void setUpSectionView(bool withItemsPerPage);
    // The view that setUpSectionView puts on the right of the section bar, made from the
    // page buttons (and popup), sized; a page may wrap them with controls of its own and
    // answers the wrapper at its size.
    virtual QWidget *sectionBarControls(QWidget *pageControls) { return pageControls; }
    void awakeFromNib() override;

private:
    std::function<QDateTime()> _clock;
    QPointer<QWidget> _currentSectionView;
    QWidget *_contentView = nullptr;
    ZVSelectionBar *_selectionBar = nullptr;
    zv::SegmentedControl *_navigationControls = nullptr;
    QMenu *_forwardNavigationMenu = nullptr;
    QMenu *_backNavigationMenu = nullptr;
    QComboBox *_itemsPerPageControl = nullptr;
};
