/*
 * Runs a page whose sections each show one list fed by one paged request. Subclasses supply the
 * selected section's request and list, and the code here asks for them anew each time, keeping
 * only the view on show. The arrows and the page menus all end in changeToPageNumber(), which
 * swaps the section's request for a copy set to the other page. The arrows' enabled state derives
 * from that request, so it is refreshed after a swap, a change of view and a finished request.
 * setUpSectionView() has to run before awakeFromNib(), which wires up the bar, the menus and the
 * stored page size.
 */
#include "ZVSectionController.h"

#include "ui/ActionTable.h"
#include "ZVActions.h"

#include "ZVAccessor.h"

#include "ZVLabeledPopupView.h"
#include "ZVNoImagePopUpButton.h"
#include "ZVSelectionBar.h"
#include "ZVSelectionBarAccessoryView.h"
#include "ZVTheme.h"
#include "FlushLayout.h"
#include "ZVView.h"

#include "TrackmoorConstants.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/SegmentedControl.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QLatin1StringView kItemsPerPage{"itemsPerPage"};
constexpr int kSelectionBarHeight = 30;

const zv::ActionTable<ZVSectionController> &sectionActions()
{
    // Built at the first call and shared by all pages. The entries are member pointers, so an
    // action whose method is virtual, such as sectionSelected, still reaches the subclass's
    // override.
    static const zv::ActionTable<ZVSectionController> table{
        {zv::actions::sectionSelected, &ZVSectionController::sectionSelected},
        {zv::actions::itemsPerPageChanged, &ZVSectionController::itemsPerPageChanged},
        {zv::actions::navigationBack, &ZVSectionController::navigationBack},
        {zv::actions::navigationForward, &ZVSectionController::navigationForward},
    };
    return table;
}

int menuItemTag(const QObject *item)
{
    bool ok = false;
    // -1 means no usable tag. The conversion flag is needed because a missing property converts to
    // 0, which is the real tag kBackItemTag.
    const int tag = item ? item->property("tag").toInt(&ok) : -1;
    return ok ? tag : -1;
}

} // namespace

ZVSectionController::ZVSectionController(QObject *parent)
    : ZVController(parent)
{}

// _currentSectionView is a QPointer: a view already deleted reads as null here and is skipped.
ZVSectionController::~ZVSectionController()
{
    // The shown section's view belongs to its list, which goes after this page's view.
    if (_currentSectionView)
        _currentSectionView->setParent(nullptr);
}

QDateTime ZVSectionController::now() const
{
    return _clock ? _clock() : QDateTime::currentDateTimeUtc();
}

void ZVSectionController::setUpSectionView(bool withItemsPerPage)
{
    auto *view = new ZVView;
    auto *column = zv::flushColumn(view, 0);
    _selectionBar = new ZVSelectionBar;
    // The bar has no layout of its own to ask: it keeps the height of its background image.
    _selectionBar->setFixedHeight(kSelectionBarHeight);
    column->addWidget(_selectionBar);
    _contentView = new QWidget;
    // changeViewForSelectedSection() adds the shown list's view to this layout.
    zv::flushColumn(_contentView);
    column->addWidget(_contentView, 1);

    QList<QWidget *> controls;
    if (withItemsPerPage) {
        _itemsPerPageControl = new ZVNoImagePopUpButton;
        // The count is stored as the item's data too; itemsPerPage() and the lookup of the stored
        // size read that, not the text.
        for (int count : {25, 50, 100, 150})
            _itemsPerPageControl->addItem(QString::number(count), count);
        // activated comes only from a choice by the user, so setting the index in awakeFromNib()
        // neither stores a size nor starts a fetch.
        connect(_itemsPerPageControl, &QComboBox::activated, this,
                [this] { itemsPerPageChanged(_itemsPerPageControl); });
        ZVLabeledPopupView *perPage
            = ZVLabeledPopupView::withLabel(tr("Per Page:"), _itemsPerPageControl);
        // Light text on the dark bar.
        QPalette palette = perPage->label()->palette();
        palette.setColor(QPalette::WindowText, ZVTheme::theme().tablePrimaryTextColour());
        perPage->label()->setPalette(palette);
        controls.append(perPage);
    }
    _navigationControls = new zv::SegmentedControl;
    _navigationControls->setTrackingMode(zv::SegmentedControl::Momentary);
    _navigationControls->setSegmentCount(2);
    _navigationControls->setLabel(QStringLiteral("\u25C0"), 0);
    _navigationControls->setLabel(QStringLiteral("\u25B6"), 1);
    _navigationControls->setWidth(24, 0);
    _navigationControls->setWidth(24, 1);
    _navigationControls->sizeToFit();
    connect(_navigationControls, &zv::SegmentedControl::triggered, this, [this] {
        // The clicked segment is the selected one until the click has been handled.
        const int segment = _navigationControls->selectedSegment();
        // Has to follow the read above: once the selection is cleared, the clicked segment is no
        // longer known.
        _navigationControls->setSelectedSegment(-1);
        navigationControlClicked(segment);
    });
    controls.append(_navigationControls);
    // Pinned to the right of the bar: on a narrow window the controls give up width, the
    // label beside the pop-up first, none of them more than its own width.
    QWidget *barControls
        = sectionBarControls(ZVSelectionBarAccessoryView::rowWithControls(controls));
    _selectionBar->setRightAccessoryView(barControls);

    // The view owns both menus, so they go with it. They are filled each time they open, because
    // the current page and the page count change with the section and its answers.
    _backNavigationMenu = new QMenu(view);
    _forwardNavigationMenu = new QMenu(view);
    for (QMenu *menu : {_backNavigationMenu, _forwardNavigationMenu})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    setView(view);
}

void ZVSectionController::awakeFromNib()
{
    ZVController::awakeFromNib();
    if (_selectionBar) {
        _selectionBar->setSectionTarget(this);
        _selectionBar->setSectionAction(zv::actions::sectionSelected);
    }
    updateSections();
    if (_navigationControls) {
        // Pull-down menus: a held press or a right click on an arrow lists its pages.
        _navigationControls->setMenu(_backNavigationMenu, 0);
        _navigationControls->setMenu(_forwardNavigationMenu, 1);
        // Every answer of the selected section's request may bring its page count: the
        // arrows follow it, whichever page made the request.
        zv::NotificationCenter::defaultCenter().addObserver(
            accessorDidFinishNotification, nullptr, this, [this](const zv::Notification &n) {
                // The observer names no sender, so the request is looked up at each notification
                // and compared by address. A request that was replaced, or that feeds another
                // section, leaves the arrows alone.
                const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection();
                if (accessor && n.object == accessor.get())
                    updateNavigationControlEnabledState();
            });
    }
    if (_itemsPerPageControl && _itemsPerPageControl->count() > 0) {
        const int stored = int(zv::UserDefaults::standard().integerForKey(kItemsPerPage));
        // A stored 100 gives index 2; a stored 75 gives -1 and so shows 25. The stored value
        // itself stays until the user picks a size.
        const int index = _itemsPerPageControl->findData(stored);
        // A stored size that no item carries selects the first item.
        _itemsPerPageControl->setCurrentIndex(index >= 0 ? index : 0);
    }
    updateNavigationControlEnabledState();
}

void ZVSectionController::fetchContent()
{
    setStatus(QStringLiteral(""));
}

bool ZVSectionController::isFetchContentNeeded() const
{
    // A page without a source item is never refetched by this rule, even when it has loaded
    // nothing.
    if (!sourceItem())
        return false;
    const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection();
    if (!accessor || !accessor->loadTime().isValid())
        return true;
    // Exactly 1,200,000 ms after loading the data still counts as fresh; one millisecond more
    // makes it stale. A load time ahead of the clock gives a negative age, which is fresh too.
    return accessor->loadTime().msecsTo(now()) > qint64(kRefetchInterval * 1000.0);
}

void ZVSectionController::sectionSelected(QObject *)
{
    // Fetches whatever the age of the data, as isFetchContentNeeded() is not asked here. The list
    // on show is not swapped either; that is the work of changeViewForSelectedSection().
    if (sourceItem())
        fetchContent();
    updateItemsPerPageControlState();
}

void ZVSectionController::itemsPerPageChanged(QObject *)
{
    // The order matters: the new size is stored and the subclass gets to reset its requests before
    // fetchContent() asks again, so that requests made for the old size need not be reused.
    zv::UserDefaults::standard().setInteger(itemsPerPage(), kItemsPerPage);
    resetAccessors();
    fetchContent();
}

int ZVSectionController::itemsPerPage() const
{
    if (!_itemsPerPageControl || _itemsPerPageControl->currentIndex() < 0)
        return 50;
    // Item data that is no number converts to 0; the lower bound keeps a page size of 0 from the
    // callers.
    return std::max(1, _itemsPerPageControl->currentData().toInt());
}

void ZVSectionController::changeToPageNumber(int pageNumber,
                                             const std::shared_ptr<ZVAccessor> &accessor)
{
    // The navigation methods rely on this check: back on page 1 asks for page 0, and forward on
    // page 5 of 5 asks for page 6; both end here with the running request untouched. While
    // totalPages() is 0, no page number passes.
    if (!accessor || pageNumber <= 0 || pageNumber > accessor->totalPages())
        return;
    // The running request goes; the copy answers for the section from now on.
    accessor->cancel();
    std::shared_ptr<ZVAccessor> copy = accessor->copyWithOwnContext();
    copy->setPageNumber(pageNumber);
    copy->startOperation();
    // The swap comes before the updates below, because updateNavigationControlEnabledState() asks
    // for the section's request again and must get the copy.
    setAccessorForSelectedSection(copy);
    pageDidChange();
    updateStatus();
    updateNavigationControlEnabledState();
}

void ZVSectionController::navigationControlClicked(int segment)
{
    if (segment == 0)
        navigationBack(_navigationControls);
    else if (segment == 1)
        navigationForward(_navigationControls);
}

void ZVSectionController::navigationBack(QObject *)
{
    // Counts from the page number set on the request, whereas the page menus count from
    // currentPage().
    if (const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection())
        changeToPageNumber(accessor->pageNumber() - 1, accessor);
}

void ZVSectionController::navigationForward(QObject *)
{
    if (const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection())
        changeToPageNumber(accessor->pageNumber() + 1, accessor);
}

void ZVSectionController::navigationMenuItemClicked(QObject *item)
{
    if (!item)
        return;
    // An item without the property reads as page 0, which changeToPageNumber() ignores.
    if (const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection())
        changeToPageNumber(item->property("representedObject").toInt(), accessor);
}

void ZVSectionController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    // Without this, each opening would add the pages to those of the last one. It comes before the
    // request is looked up, so a section without a request gets an empty menu.
    menu->clear();
    const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection();
    if (!accessor)
        return;
    QList<int> pages;
    if (menu == _backNavigationMenu) {
        // The nearest page comes first in both menus: on page 3 of 5, back lists 2, 1 and forward
        // lists 4, 5.
        for (int page = accessor->currentPage() - 1; page >= 1; --page)
            pages.append(page);
    } else if (menu == _forwardNavigationMenu) {
        for (int page = accessor->currentPage() + 1; page <= accessor->totalPages(); ++page)
            pages.append(page);
    }
    for (int page : pages) {
        QAction *item = menu->addAction(tr("Page %1").arg(page));
        item->setProperty("representedObject", page);
        connect(item, &QAction::triggered, this, [this, item] { navigationMenuItemClicked(item); });
    }
}

bool ZVSectionController::validateAction(const QString &action, QObject *item)
{
    const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection();
    // Without a request every action is refused, including those the base class would otherwise
    // judge.
    if (!accessor)
        return false;
    // An item without a tag gives -1, matches neither constant and is left to the base class.
    const int tag = menuItemTag(item);
    if (tag == kBackItemTag)
        return accessor->pageNumber() > 1;
    if (tag == kForwardItemTag)
        return accessor->pageNumber() < accessor->totalPages();
    return ZVController::validateAction(action, item);
}

void ZVSectionController::changeViewForSelectedSection()
{
    // The old view is only detached, not deleted: it belongs to its list and is shown again when
    // its section returns. Selecting the same section twice takes its view out and puts it back.
    if (_currentSectionView) {
        if (_contentView && _contentView->layout())
            _contentView->layout()->removeWidget(_currentSectionView);
        _currentSectionView->hide();
        _currentSectionView->setParent(nullptr);
    }
    ZVController *list = controllerForSelectedSection();
    _currentSectionView = list ? list->view() : nullptr;
    if (list && _contentView) {
        QWidget *sectionView = _currentSectionView;
        sectionView->setParent(_contentView);
        _contentView->layout()->addWidget(sectionView);
        // The layout would place the view only at a later event; this gives it its full size
        // before it is shown.
        sectionView->setGeometry(_contentView->rect());
        sectionView->show();
        if (automaticallyMakeViewActive())
            list->makeActive();
    }
    updateNavigationControlEnabledState();
    updateStatus();
    setBottomBarAccessory(list ? list->accessoryView() : nullptr);
}

void ZVSectionController::updateNavigationControlEnabledState()
{
    if (!_navigationControls)
        return;
    const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection();
    // Page 1 of 5 enables only forward, page 5 of 5 only back. Without a request both arrows are
    // off.
    _navigationControls->setSegmentEnabled(accessor && accessor->pageNumber() > 1, 0);
    _navigationControls->setSegmentEnabled(
        accessor && accessor->pageNumber() < accessor->totalPages(), 1);
}

void ZVSectionController::makeActive()
{
    ZVController::makeActive();
    // The list is activated here only when nothing has to be fetched. After a fetch it becomes
    // active through changeViewForSelectedSection(), and only if automaticallyMakeViewActive()
    // says so.
    if (isFetchContentNeeded()) {
        fetchContent();
    } else if (ZVController *list = controllerForSelectedSection()) {
        list->makeActive();
    }
    changeViewForSelectedSection();
    updateStatus();
}

void ZVSectionController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    if (ZVController *list = controllerForSelectedSection())
        list->showDetailsOfCurrentPlayingTrack(sender);
}

bool ZVSectionController::containsItem(const ZVObjectPtr &item) const
{
    ZVController *list = controllerForSelectedSection();
    return list && list->containsItem(item);
}

QWidget *ZVSectionController::accessoryView() const
{
    ZVController *list = controllerForSelectedSection();
    return list ? list->accessoryView() : nullptr;
}

bool ZVSectionController::respondsToAction(const QString &action) const
{
    return sectionActions().contains(action) || ZVController::respondsToAction(action);
}

bool ZVSectionController::performAction(const QString &action, QObject *sender)
{
    // The table is tried first, and the base class gets only what the table did not perform.
    // respondsToAction() reads the same table, so a new entry there serves both.
    return sectionActions().perform(*this, action, sender)
           || ZVController::performAction(action, sender);
}
