/*
 * Keeps a row of tabs in step with the pages of a QStackedWidget and leaves the drawing to a
 * replaceable style. The stack holds the selection: selecting a tab changes the stack's current
 * page, and the stack's signal brings the change back to the bar. Changes to the list or the
 * selection go through updateStates(), which refreshes the cells and calls layoutTabs() to share
 * out the width and send tabs without room to the overflow menu. Hit testing, hovering, closing
 * and dragging all rely on the frames of that layout, so it must run before they are used.
 */
#include "TabBar.h"

#include "AccessibleItems.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zv {

// Measures the whole text on one line; draw() may shorten it to fit a narrower rectangle.
QSizeF TabBarText::size() const
{
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

void TabBarText::draw(QPainter &painter, const QRectF &rect) const
{
    if (rect.width() <= 0 || text.isEmpty())
        return;
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, elideMode, rect.width());
    const int flags = int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine;
    // An invalid shadow colour means no shadow. The shadow goes first so that the text lies over
    // it.
    if (shadowColour.isValid()) {
        painter.setPen(shadowColour);
        painter.drawText(rect.translated(shadowOffset), flags, shown);
    }
    painter.setPen(colour);
    painter.drawText(rect, flags, shown);
    painter.restore();
}

QRectF TabBarStyle::overflowButtonRect(const TabBar &bar) const
{
    // Centred in the right margin, at most 20 wide, and resting on the bar's bottom edge like the
    // tabs. With a bar 400 wide and a margin of 30, it runs from x = 375 to 395.
    const qreal height = tabCellHeight();
    const qreal width = std::min<qreal>(rightMargin(), 20);
    return QRectF(bar.width() - rightMargin() + (rightMargin() - width) / 2,
                  bar.height() - height, width, height);
}

void TabBarStyle::drawOverflowButton(QPainter &painter, const QRectF &rect, bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = pressed ? QColor(255, 255, 255) : QColor(220, 220, 220);
    QPen pen(colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF c = rect.center();
    // Two chevrons pointing right, each 3.5 wide and 7 high, the second starting 4.5 after the
    // first.
    for (qreal dx : {-3.0, 1.5}) {
        QPainterPath chevron;
        chevron.moveTo(c + QPointF(dx, -3.5));
        chevron.lineTo(c + QPointF(dx + 3.5, 0));
        chevron.lineTo(c + QPointF(dx, 3.5));
        painter.drawPath(chevron);
    }
    painter.restore();
}

void TabBarStyle::drawProgressIndicator(QPainter &painter, const QRectF &rect, int phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const qreal outer = std::min(rect.width(), rect.height()) / 2;
    const qreal inner = outer * 0.45;
    for (int spoke = 0; spoke < 12; ++spoke) {
        // How many steps ago the bright spoke passed this one; adding 12 keeps the remainder from
        // going negative. At phase 2, spoke 2 has age 0 and is opaque, while spoke 3 has age 11
        // and an alpha of about 0.15. Dividing by 13 keeps even the oldest spoke visible.
        const int age = (phase - spoke + 12) % 12;
        QColor colour(60, 60, 60);
        colour.setAlphaF(1.0 - age / 13.0);
        QPen pen(colour, std::max<qreal>(1.2, outer / 5));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal angle = spoke * M_PI / 6;
        // Spoke 0 points up and the rest follow clockwise, 30 degrees apart, since y grows
        // downwards.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
    painter.restore();
}

namespace {

// The tabs as assistive technology reads them: named by their titles, selected when in
// front, selected by a press.
class TabBarItems : public AccessibleItemSource
{
public:
    explicit TabBarItems(TabBar *bar)
        : _bar(bar)
    {}

    int itemCount() const override { return _bar ? _bar->count() : 0; }
    // The identifier's address serves as the key, so a key follows its tab when tabs are
    // reordered. This needs a different identifier for each tab, as the lookup returns the first
    // match.
    quintptr itemKey(int index) const override
    {
        return quintptr(_bar->cell(index).identifier);
    }
    int indexOfItemKey(quintptr key) const override
    {
        // The pointer made from the key is only compared, never followed, so the key of a tab
        // already removed just gives -1.
        return _bar ? _bar->indexOfIdentifier(reinterpret_cast<QObject *>(key)) : -1;
    }
    QString itemName(int index) const override { return _bar->cell(index).title; }
    QString itemDescription(int index) const override
    {
        return _bar->delegate() ? _bar->delegate()->toolTipForTab(*_bar, index) : QString();
    }
    QRect itemRect(int index) const override
    {
        const TabBarCell &cell = _bar->cell(index);
        // A tab in the overflow menu has no place in the strip and reports an empty rectangle.
        return cell.isInOverflowMenu ? QRect() : cell.frame.toAlignedRect();
    }
    QAccessible::State itemState(int index) const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.selected = index == _bar->selectedIndex();
        return state;
    }
    void pressItem(int index) override { _bar->selectTab(index); }

private:
    QPointer<TabBar> _bar;
};

std::unique_ptr<AccessibleItemSource> makeTabBarItems(QWidget *widget)
{
    return std::make_unique<TabBarItems>(static_cast<TabBar *>(widget));
}

} // namespace

// The empty default makes event() hide the tool tip instead of showing one.
QString TabBarDelegate::toolTipForTab(TabBar &, int)
{
    return {};
}

// With the null default, contextMenuEvent() opens nothing.
QMenu *TabBarDelegate::menuForTab(TabBar &, int)
{
    return nullptr;
}

TabBar::TabBar(QWidget *parent)
    : QWidget(parent)
{
    registerAccessibleItems("zv::TabBar", QAccessible::PageTabList, QAccessible::PageTab,
                            &makeTabBarItems);
    // Without tracking, moves arrive only while a button is down, and the hover highlight could
    // not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _indicatorTimer = new QTimer(this);
    // Twelve steps of 80 ms make one turn in just under a second.
    _indicatorTimer->setInterval(80);
    connect(_indicatorTimer, &QTimer::timeout, this, [this] {
        _indicatorPhase = (_indicatorPhase + 1) % 12;
        update();
    });
}

TabBar::~TabBar() = default;

void TabBar::setStyle(TabBarStyle *style)
{
    _style = style;
    layoutTabs();
    update();
}

void TabBar::setTabView(QStackedWidget *stack)
{
    // The old stack must no longer drive the bar once another has taken its place.
    if (_tabView)
        disconnect(_tabView, nullptr, this, nullptr);
    _tabView = stack;
    if (stack)
        connect(stack, &QStackedWidget::currentChanged, this, &TabBar::stackCurrentChanged);
    updateStates();
}

void TabBar::setCanCloseOnlyTab(bool value)
{
    _canCloseOnlyTab = value;
    updateStates();
}

void TabBar::setCellWidths(qreal minimum, qreal maximum, qreal optimum)
{
    _cellMinWidth = minimum;
    // A maximum below the minimum is raised to it, which also gives the clamp valid bounds: 100,
    // 80 and 90 for minimum, maximum and optimum all end up as 100.
    _cellMaxWidth = std::max(minimum, maximum);
    _cellOptimumWidth = std::clamp(optimum, _cellMinWidth, _cellMaxWidth);
    layoutTabs();
    update();
}

void TabBar::setAlwaysShowActiveTab(bool value)
{
    _alwaysShowActiveTab = value;
    layoutTabs();
    update();
}

int TabBar::addTab(QWidget *page, QObject *identifier, const QString &title)
{
    Q_ASSERT(_tabView && page);
    auto cell = std::make_shared<TabBarCell>();
    cell->page = page;
    cell->identifier = identifier;
    cell->title = title;
    // The cell must be in the list before its page joins the stack: the first page of an empty
    // stack becomes current at once, and stackCurrentChanged() then looks for its tab.
    _cells.append(cell);
    if (_tabView)
        _tabView->addWidget(page);
    // Needed although the stack may have signalled: a page added behind the current one changes no
    // selection, but its tab still needs a frame.
    updateStates();
    notifyAccessibleItemAdded(this, count() - 1);
    Q_EMIT countChanged(count());
    return count() - 1;
}

void TabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Taken out first, because removing the current page makes the stack pick another, and
    // stackCurrentChanged() must then find a list without this tab. The local pointer keeps the
    // cell alive until the end.
    const std::shared_ptr<TabBarCell> cell = _cells.takeAt(index);
    // A press on the tab being removed is forgotten, so the following move or release does not act
    // on a tab that is gone.
    if (_closeTracking == index || _pressedTab == index) {
        _closeTracking = -1;
        _pressedTab = -1;
        _dragging = false;
    }
    if (_tabView && cell->page)
        _tabView->removeWidget(cell->page);
    updateStates();
    notifyAccessibleItemsRemoved(this);
    Q_EMIT countChanged(count());
}

// The bar keeps owning the cells: a pointer survives a reordering but not the removal of its tab.
QList<const TabBarCell *> TabBar::cells() const
{
    QList<const TabBarCell *> list;
    list.reserve(_cells.size());
    for (const auto &cell : _cells)
        list.append(cell.get());
    return list;
}

int TabBar::indexOfIdentifier(const QObject *identifier) const
{
    for (int i = 0; i < count(); ++i) {
        if (_cells.at(i)->identifier == identifier)
            return i;
    }
    return -1;
}

int TabBar::indexOfPage(const QWidget *page) const
{
    for (int i = 0; i < count(); ++i) {
        if (_cells.at(i)->page == page)
            return i;
    }
    return -1;
}

int TabBar::selectedIndex() const
{
    // Asked of the stack each time instead of being stored. It is also -1 when the current page
    // belongs to no tab.
    if (!_tabView || !_tabView->currentWidget())
        return -1;
    return indexOfPage(_tabView->currentWidget());
}

void TabBar::selectTab(int index)
{
    if (!_tabView || index < 0 || index >= count() || !_cells.at(index)->page)
        return;
    _tabView->setCurrentWidget(_cells.at(index)->page);
    updateStates();
}

void TabBar::moveTab(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // The target is the tab's index after the move: moving 0 to 2 turns A B C into B C A. The
    // order of the pages in the stack stays as it was.
    _cells.move(from, to);
    updateStates();
    notifyAccessibleItemsChanged(this);
    Q_EMIT tabMoved(from, to);
}

void TabBar::setTitle(int index, const QString &title)
{
    if (index < 0 || index >= count() || _cells.at(index)->title == title)
        return;
    _cells.at(index)->title = title;
    notifyAccessibleItemRenamed(this, index);
    update();
}

void TabBar::setHasIcon(int index, bool value)
{
    if (index < 0 || index >= count())
        return;
    _cells.at(index)->hasIcon = value;
    update();
}

void TabBar::setIndicatorHidden(int index, bool hidden)
{
    if (index < 0 || index >= count() || _cells.at(index)->indicatorHidden == hidden)
        return;
    _cells.at(index)->indicatorHidden = hidden;
    updateIndicatorTimer();
    update();
}

void TabBar::setObjectCount(int index, int objectCount)
{
    if (index < 0 || index >= count())
        return;
    _cells.at(index)->objectCount = objectCount;
    update();
}

void TabBar::setEdited(int index, bool edited)
{
    if (index < 0 || index >= count())
        return;
    _cells.at(index)->isEdited = edited;
    update();
}

bool TabBar::hasOverflow() const
{
    return _overflow;
}

QList<int> TabBar::overflowTabs() const
{
    QList<int> list;
    for (int i = 0; i < count(); ++i) {
        if (_cells.at(i)->isInOverflowMenu)
            list.append(i);
    }
    return list;
}

int TabBar::tabAt(const QPointF &point) const
{
    for (int i = 0; i < count(); ++i) {
        const TabBarCell &c = *_cells.at(i);
        // QRectF counts its edges as inside, so a point on the line between two tabs goes to the
        // one with the lower index.
        if (!c.isInOverflowMenu && c.frame.contains(point))
            return i;
    }
    return -1;
}

// Recomputes what the cells derive from the list and the stack, then the layout. Whatever adds,
// removes, reorders or selects tabs has to end here, or the cells keep outdated states and frames.
void TabBar::updateStates()
{
    const int selected = selectedIndex();
    for (int i = 0; i < count(); ++i) {
        TabBarCell &c = *_cells.at(i);
        c.state = i == selected ? 1 : 0;
        c.closeButtonSuppressed = count() == 1 && !_canCloseOnlyTab;
    }
    layoutTabs();
    updateIndicatorTimer();
    update();
}

void TabBar::updateIndicatorTimer()
{
    const bool busy = std::any_of(_cells.cbegin(), _cells.cend(),
                                  [](const auto &c) { return !c->indicatorHidden; });
    // The timer runs only while some indicator shows. A running one is left alone, since starting
    // it again would restart its interval and delay the next step.
    if (busy && !_indicatorTimer->isActive())
        _indicatorTimer->start();
    else if (!busy)
        _indicatorTimer->stop();
}

void TabBar::stackCurrentChanged()
{
    updateStates();
    // Looked up by page, because the stack's own index no longer matches the bar's once tabs have
    // been moved.
    const int selected = selectedIndex();
    if (selected != _lastSelected) {
        _lastSelected = selected;
        notifyAccessibleItemsChanged(this);
        Q_EMIT currentChanged(selected);
    }
}

void TabBar::layoutTabs()
{
    const int n = count();
    if (!_style || n == 0) {
        _overflow = false;
        for (auto &c : _cells) {
            c->frame = QRectF();
            c->isInOverflowMenu = false;
        }
        return;
    }
    const qreal height = _style->tabCellHeight();
    const qreal available
        = std::max<qreal>(0, width() - _style->leftMargin() - _style->rightMargin());
    // How many tabs fit at the minimum width, and the width they share.
    int shown = n;
    // With ten tabs of at least 100 and 450 available, four are shown and six go to the menu. At
    // least one stays in the strip, however narrow the bar.
    if (n * _cellMinWidth > available)
        shown = std::max(1, int(std::floor(available / _cellMinWidth)));
    // Tabs take the optimum width and shrink only when they do not fit; spare room stays empty.
    // Four tabs with an optimum of 130 in 450 get 112, the whole part of 112.5.
    qreal cellWidth = _cellOptimumWidth;
    if (shown * cellWidth > available)
        cellWidth = std::max(_cellMinWidth, std::floor(available / shown));
    cellWidth = std::min(cellWidth, _cellMaxWidth);
    _overflow = shown < n;

    // The tabs in the strip: the first ones, with the selected one in the last place when
    // it would have gone into the menu.
    QList<int> visible;
    for (int i = 0; i < shown; ++i)
        visible.append(i);
    // With four places and tab 7 selected, the strip shows 0, 1, 2 and 7, and tab 3 goes to the
    // menu.
    const int selected = selectedIndex();
    if (_overflow && _alwaysShowActiveTab && selected >= shown)
        visible.last() = selected;

    // Every tab starts out in the menu and the visible ones are then taken back, so none keeps a
    // frame from an earlier layout.
    for (auto &c : _cells) {
        c->frame = QRectF();
        c->isInOverflowMenu = true;
    }
    qreal x = _style->leftMargin();
    // Tabs rest on the bottom edge: in a bar 30 high, cells 26 high start at y = 4.
    const qreal y = std::max<qreal>(0, this->height() - height);
    for (int index : visible) {
        TabBarCell &c = *_cells.at(index);
        c.isInOverflowMenu = false;
        c.frame = QRectF(x, y, cellWidth, height);
        x += cellWidth;
    }
}

QSize TabBar::sizeHint() const
{
    const int height = _style ? int(std::ceil(_style->tabCellHeight())) + 4 : 28;
    return QSize(400, height);
}

QSize TabBar::minimumSizeHint() const
{
    // The bar may be squeezed to any width, since tabs that no longer fit move to the overflow
    // menu.
    return QSize(0, sizeHint().height());
}

void TabBar::paintEvent(QPaintEvent *)
{
    if (!_style)
        return;
    // Brings the frames up to date with the style's present margins before the style draws from
    // them.
    layoutTabs();
    QPainter painter(this);
    _style->drawBackgroundInRect(painter, rect(), *this);
    _style->drawTabBar(painter, *this, rect());
    // The indicators come after drawTabBar() so that they lie on top of the tabs.
    for (const auto &c : _cells) {
        if (c->isInOverflowMenu || c->indicatorHidden)
            continue;
        const QRectF place = _style->indicatorRectForTabCell(*c);
        if (!place.isEmpty())
            _style->drawProgressIndicator(painter, place, _indicatorPhase);
    }
    if (_overflow)
        _style->drawOverflowButton(painter, _style->overflowButtonRect(*this), _overflowPressed);
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

bool TabBar::closeButtonEnabled(const TabBarCell &c) const
{
    return c.hasCloseButton && !c.closeButtonSuppressed;
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_style) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    if (_overflow && _style->overflowButtonRect(*this).contains(point)) {
        _overflowPressed = true;
        update();
        // Returns only when the menu has closed, so the button is drawn pressed for as long as the
        // menu is open.
        showOverflowMenu();
        _overflowPressed = false;
        update();
        return;
    }
    const int index = tabAt(point);
    if (index < 0)
        return;
    TabBarCell &c = *_cells.at(index);
    // Tested before the tab itself: a press on the close button neither selects the tab nor starts
    // a drag, and the closing waits for a release over the button.
    if (closeButtonEnabled(c) && _style->closeButtonRectForBounds(c, c.frame).contains(point)) {
        _closeTracking = index;
        c.closeButtonPressed = true;
        update();
        return;
    }
    _pressedTab = index;
    _pressPoint = point;
    _dragging = false;
    selectTab(index);
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (_closeTracking >= 0 && _closeTracking < count()) {
        TabBarCell &c = *_cells.at(_closeTracking);
        const bool inside = _style->closeButtonRectForBounds(c, c.frame).contains(point);
        if (inside != c.closeButtonPressed) {
            c.closeButtonPressed = inside;
            update();
        }
        return;
    }
    if (_pressedTab >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Small movements count as a click until the drag distance is reached; from then on the
        // drag lasts until the release, even if the pointer returns.
        if (!_dragging
            && (point - _pressPoint).manhattanLength() >= QApplication::startDragDistance())
            _dragging = true;
        if (_dragging) {
            // Only the horizontal position counts: using the pressed tab's own mid-height lets the
            // pointer stray above or below the bar during a drag.
            const int over = tabAt(QPointF(point.x(), _cells.at(_pressedTab)->frame.center().y()));
            if (over >= 0 && over != _pressedTab) {
                moveTab(_pressedTab, over);
                // The tab has already moved, so the index follows it, and the next move event
                // starts from its new place.
                _pressedTab = over;
            }
        }
        return;
    }
    updateHover(point);
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (_closeTracking >= 0 && _closeTracking < count()) {
        const int index = _closeTracking;
        TabBarCell &c = *_cells.at(index);
        const bool inside = _style->closeButtonRectForBounds(c, c.frame).contains(event->position());
        c.closeButtonPressed = false;
        // Cleared before closing, because the removal shifts the indexes and the tabClosed() slots
        // must not find a press still under way.
        _closeTracking = -1;
        if (inside)
            closeTabByUser(index);
        update();
        return;
    }
    _closeTracking = -1;
    _pressedTab = -1;
    _dragging = false;
    updateHover(event->position());
}

void TabBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // This point lies above every frame, so it takes the highlight off all the tabs.
    updateHover(QPointF(-1, -1));
}

void TabBar::updateHover(const QPointF &point)
{
    if (!_style)
        return;
    const int over = tabAt(point);
    bool changed = false;
    for (int i = 0; i < count(); ++i) {
        TabBarCell &c = *_cells.at(i);
        const bool highlighted = i == over;
        const bool closeOver = highlighted && closeButtonEnabled(c)
                               && _style->closeButtonRectForBounds(c, c.frame).contains(point);
        // Repaints only when some flag changes, not on each mouse move within one tab.
        if (c.highlighted != highlighted || c.closeButtonOver != closeOver) {
            c.highlighted = highlighted;
            c.closeButtonOver = closeOver;
            changed = true;
        }
    }
    if (changed)
        update();
}

void TabBar::closeTabByUser(int index)
{
    if (index < 0 || index >= count() || !closeButtonEnabled(*_cells.at(index)))
        return;
    // Both are read before removeTab() discards the cell. The page is taken out of the stack but
    // not deleted; it is handed to the receivers of tabClosed(), a signal that removeTab() alone
    // does not send.
    QObject *identifier = _cells.at(index)->identifier;
    QWidget *page = _cells.at(index)->page;
    removeTab(index);
    Q_EMIT tabClosed(identifier, page);
}

void TabBar::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = tabAt(event->pos());
    if (index < 0 || !_delegate)
        return;
    if (QMenu *menu = _delegate->menuForTab(*this, index))
        menu->exec(event->globalPos());
}

bool TabBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = tabAt(help->pos());
        const QString text = index >= 0 && _delegate ? _delegate->toolTipForTab(*this, index)
                                                     : QString();
        // Without a tab under the pointer the text is empty, so cell() is reached only with a
        // valid index. The frame passed along makes the tip vanish when the pointer leaves the
        // tab.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, cell(index).frame.toRect());
        return true;
    }
    return QWidget::event(event);
}

std::unique_ptr<QMenu> TabBar::makeOverflowMenu()
{
    auto menu = std::make_unique<QMenu>();
    const int selected = selectedIndex();
    for (int index : overflowTabs()) {
        QAction *action = menu->addAction(_cells.at(index)->title);
        action->setCheckable(true);
        action->setChecked(index == selected);
        // The action remembers the page, not the index, which may shift before the action is
        // triggered. If the page has been deleted, selectTab() does nothing.
        QPointer<QWidget> page = _cells.at(index)->page;
        connect(action, &QAction::triggered, this, [this, page] { selectTab(indexOfPage(page)); });
    }
    return menu;
}

void TabBar::showOverflowMenu()
{
    std::unique_ptr<QMenu> menu = makeOverflowMenu();
    const QRectF button = _style->overflowButtonRect(*this);
    // Blocks until the menu closes; the menu is freed on return.
    menu->exec(mapToGlobal(button.bottomLeft().toPoint()));
}

} // namespace zv
