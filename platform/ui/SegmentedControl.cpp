/*
 * Draws a row of segments and turns presses on them into a selection and an action. Segment frames
 * are never stored: painting, hit testing and the size hint add up the segment widths each time,
 * so a change of label, width or font needs only updateGeometry() and a repaint. A press by mouse
 * or Space records its segment in _tracked, and endTracking() clears that state before click()
 * selects the segment and emits triggered(). A held press may open the segment's menu instead,
 * which also ends the tracking. Assistive technology uses the same click() through an item source
 * that reads the control live.
 */
#include "SegmentedControl.h"

#include "AccessibleItems.h"
#include "HeldMenu.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace zv {

// The segments as assistive technology reads them: buttons named by their labels, checked
// while selected, clicked by a press.
class SegmentedControlItems : public AccessibleItemSource
{
public:
    explicit SegmentedControlItems(SegmentedControl *control)
        : _control(control)
    {}

    // The cast is unchecked, so this factory must only ever be handed a SegmentedControl.
    static std::unique_ptr<AccessibleItemSource> make(QWidget *widget)
    {
        return std::make_unique<SegmentedControlItems>(static_cast<SegmentedControl *>(widget));
    }

    // Zero once the control is gone. The accessors that take an index use the control without
    // checking it, so they need an index below this count.
    int itemCount() const override { return _control ? _control->segmentCount() : 0; }
    // The key is the position itself, not an identity that follows a segment. With three segments,
    // key 2 gives index 2 and key 3 gives -1.
    quintptr itemKey(int index) const override { return quintptr(index); }
    int indexOfItemKey(quintptr key) const override
    {
        return int(key) < itemCount() ? int(key) : -1;
    }
    QString itemName(int index) const override { return _control->label(index); }
    QRect itemRect(int index) const override
    {
        // Rounded outwards, so a fractional segment is covered whole: one from 10.5 to 20.5 is
        // reported as 10 to 21.
        return _control->segmentRect(index).toAlignedRect();
    }
    QAccessible::State itemState(int index) const override
    {
        QAccessible::State state;
        state.disabled = !_control->isEnabled() || !_control->isSegmentEnabled(index);
        state.checkable = _control->trackingMode() == SegmentedControl::SelectOne;
        // click() records a selection in Momentary mode too, so the index alone would report a
        // momentary segment as checked.
        state.checked = state.checkable && index == _control->selectedSegment();
        return state;
    }
    void pressItem(int index) override
    {
        // click() tests no enabled flags, so they are tested here, as the mouse and key handlers
        // do before they start a press.
        if (_control->isEnabled() && _control->isSegmentEnabled(index))
            _control->click(index);
    }

private:
    QPointer<SegmentedControl> _control;
};

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
    , _heldMenu(new HeldMenu(this))
{
    registerAccessibleItems("zv::SegmentedControl", QAccessible::Grouping, QAccessible::Button,
                            &SegmentedControlItems::make);
    // Tab reaches the control but a mouse click does not focus it, so pressing a segment leaves
    // the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setSegmentCount(int count)
{
    count = std::max(count, 0);
    if (count == segmentCount())
        return;
    _segments.resize(count);
    notifyAccessibleItemsRemoved(this);
    // A press on a segment that goes is dropped. Otherwise releasing Space would click an index
    // that no longer exists, which clears the selection and still sends the action.
    if (_tracked >= count)
        endTracking();
    // The inner max keeps the clamp's bounds in order for an empty control, where count - 1 is -1.
    // Shrinking to three segments moves a focus on 4 to 2.
    _focused = std::clamp(_focused, 0, std::max(count - 1, 0));
    if (_selected >= count) {
        _selected = -1;
        Q_EMIT selectedSegmentChanged(-1);
    }
    updateGeometry();
    update();
}

void SegmentedControl::setLabel(const QString &label, int segment)
{
    if (!isValid(segment))
        return;
    _segments[segment].label = label;
    notifyAccessibleItemRenamed(this, segment);
    updateGeometry();
    update();
}

QString SegmentedControl::label(int segment) const
{
    return isValid(segment) ? _segments[segment].label : QString();
}

void SegmentedControl::setTag(int tag, int segment)
{
    if (isValid(segment))
        _segments[segment].tag = tag;
}

int SegmentedControl::tag(int segment) const
{
    return isValid(segment) ? _segments[segment].tag : 0;
}

void SegmentedControl::setWidth(qreal width, int segment)
{
    if (!isValid(segment))
        return;
    _segments[segment].width = width;
    updateGeometry();
    update();
}

qreal SegmentedControl::widthForSegment(int segment) const
{
    return isValid(segment) ? _segments[segment].width : 0.0;
}

void SegmentedControl::setSegmentEnabled(bool enabled, int segment)
{
    if (!isValid(segment))
        return;
    _segments[segment].enabled = enabled;
    notifyAccessibleItemsChanged(this);
    update();
}

bool SegmentedControl::isSegmentEnabled(int segment) const
{
    return isValid(segment) && _segments[segment].enabled;
}

void SegmentedControl::setMenu(QMenu *menu, int segment)
{
    if (!isValid(segment))
        return;
    _segments[segment].menu = menu;
    update();
}

QMenu *SegmentedControl::menu(int segment) const
{
    // The menu is held by a QPointer: once its owner deletes it this returns null, and the segment
    // behaves like one without a menu.
    return isValid(segment) ? _segments[segment].menu.data() : nullptr;
}

void SegmentedControl::showMenu(int segment)
{
    if (QMenu *pullDown = menu(segment); pullDown && isEnabled() && isSegmentEnabled(segment))
        HeldMenu::popUpBelow(pullDown, this, segmentRect(segment));
}

void SegmentedControl::paintMenuIndicators(QPainter &painter, const QColor &colour)
{
    for (int i = 0; i < segmentCount(); ++i) {
        if (!menu(i))
            continue;
        QColor shown = colour;
        // Scales the colour's own alpha instead of replacing it: 0.8 becomes 0.28.
        if (!isEnabled() || !isSegmentEnabled(i))
            shown.setAlphaF(shown.alphaF() * 0.35);
        HeldMenu::drawIndicator(painter, segmentRect(i), shown);
    }
}

void SegmentedControl::contextMenuEvent(QContextMenuEvent *event)
{
    // Outside the segments this is -1, for which menu() returns null, so the event takes the
    // default route.
    const int segment = segmentAt(event->pos());
    if (!menu(segment)) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    showMenu(segment);
}

void SegmentedControl::setSelectedSegment(int segment)
{
    if (!isValid(segment))
        segment = -1;
    // An unchanged selection emits nothing, so a slot that writes the same value back does not
    // start a loop.
    if (segment == _selected)
        return;
    _selected = segment;
    // Clearing the selection leaves the keyboard focus on its segment, so the arrow keys go on
    // from there.
    if (segment >= 0)
        _focused = segment;
    notifyAccessibleItemsChanged(this);
    update();
    Q_EMIT selectedSegmentChanged(segment);
}

bool SegmentedControl::selectSegmentWithTag(int tag)
{
    for (int i = 0; i < segmentCount(); ++i) {
        if (_segments[i].tag == tag) {
            setSelectedSegment(i);
            return true;
        }
    }
    return false;
}

int SegmentedControl::selectedTag() const
{
    return isValid(_selected) ? _segments[_selected].tag : -1;
}

void SegmentedControl::performClick()
{
    // Neither changes the selection nor looks at it: the action is sent even when nothing is
    // selected.
    Q_EMIT triggered();
}

void SegmentedControl::sizeToFit()
{
    qreal total = 0.0;
    for (int i = 0; i < segmentCount(); ++i)
        total += std::max(segmentWidth(i), 0.0);
    resize(int(std::ceil(total)), height());
}

qreal SegmentedControl::segmentWidth(int segment) const
{
    if (!isValid(segment))
        return 0.0;
    const Segment &s = _segments[segment];
    // A negative width counts as set and is returned as it is, which is why the callers that add
    // widths up clamp it to 0. With width 0, a label 40 wide gives 40 + 2 × 8 = 56.
    if (s.width != 0.0)
        return s.width;
    return labelWidth(s.label) + 2 * kLabelPadding;
}

qreal SegmentedControl::labelWidth(const QString &label) const
{
    return QFontMetricsF(font()).horizontalAdvance(label);
}

QRectF SegmentedControl::segmentRect(int segment) const
{
    if (!isValid(segment))
        return {};
    qreal x = 0.0;
    for (int i = 0; i < segment; ++i)
        x += std::max(segmentWidth(i), 0.0);
    return QRectF(x, 0.0, std::max(segmentWidth(segment), 0.0), height());
}

int SegmentedControl::segmentAt(const QPointF &point) const
{
    if (point.y() < 0 || point.y() >= height())
        return -1;
    for (int i = 0; i < segmentCount(); ++i) {
        const QRectF frame = segmentRect(i);
        // The right edge is excluded, so a shared edge belongs to the right-hand segment. With
        // widths 50 and 30, x = 50 hits segment 1 and x = 80 hits none; a segment of zero width is
        // never hit.
        if (point.x() >= frame.left() && point.x() < frame.right())
            return i;
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const
{
    qreal total = 0.0;
    for (int i = 0; i < segmentCount(); ++i)
        total += std::max(segmentWidth(i), 0.0);
    const int h = int(std::ceil(QFontMetricsF(font()).height())) + 6;
    return QSize(int(std::ceil(total)), h);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackground(painter, rect());
    for (int i = 0; i < segmentCount(); ++i)
        paintSegment(painter, i, segmentRect(i));
    // Drawn after all the segments, so that no segment's face covers an arrow.
    paintMenuIndicators(painter, palette().color(QPalette::ButtonText));
}

void SegmentedControl::paintBackground(QPainter &, const QRectF &) {}

void SegmentedControl::paintSegment(QPainter &painter, int segment, const QRectF &frame)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = frame.toAlignedRect();
    option.text = label(segment);
    if (!isEnabled() || !isSegmentEnabled(segment)) {
        option.state &= ~QStyle::State_Enabled;
        // Dimmed whatever the palette's disabled colours are: a disabled arrow must not look
        // like one that pages.
        QColor dimmed = option.palette.color(QPalette::Active, QPalette::ButtonText);
        dimmed.setAlphaF(0.35);
        option.palette.setColor(QPalette::ButtonText, dimmed);
    }
    if (_trackingMode == SelectOne && segment == _selected)
        option.state |= QStyle::State_On;
    // Dragging off the pressed segment makes highlightedSegment() -1, so the segment is drawn
    // raised until the pointer comes back.
    if (segment == highlightedSegment())
        option.state |= QStyle::State_Sunken;
    // initFrom() copies the focus state of the whole control, so it has to be taken off every
    // segment but the focused one.
    if (hasFocus() && segment == _focused)
        option.state |= QStyle::State_HasFocus;
    else
        option.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int segment = segmentAt(event->position());
    // A press outside the segments gives -1, which counts as not enabled, so it ends here too.
    if (!isSegmentEnabled(segment))
        return;
    _tracked = segment;
    _highlighted = true;
    _pressedByMouse = true;
    if (menu(segment)) {
        // The tracking ends before the menu opens: with _tracked at -1, the release that follows
        // the hold does not click the segment.
        _heldMenu->pressStarted(this, [this, segment] {
            endTracking();
            showMenu(segment);
        });
    }
    update();
}

void SegmentedControl::mouseMoveEvent(QMouseEvent *event)
{
    if (_tracked < 0 || !_pressedByMouse)
        return;
    const bool inside = segmentAt(event->position()) == _tracked;
    if (inside != _highlighted) {
        _highlighted = inside;
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _tracked < 0 || !_pressedByMouse)
        return;
    // Copied first because endTracking() resets _tracked. Ending before the click also means that
    // slots of triggered() see a control that is no longer pressed.
    const int segment = _tracked;
    const bool inside = segmentAt(event->position()) == segment;
    endTracking();
    if (inside)
        click(segment);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // Arrows move only the keyboard focus, without wrapping and stopping on disabled segments
        // too; the selection waits for Space.
        _focused = std::clamp(_focused + step, 0, std::max(segmentCount() - 1, 0));
        update();
        return;
    }
    case Qt::Key_Space:
        // Auto-repeat must not restart the press, and a press already under way, by mouse say, is
        // not taken over.
        if (!event->isAutoRepeat() && _tracked < 0 && isSegmentEnabled(_focused)) {
            _tracked = _focused;
            _highlighted = true;
            _pressedByMouse = false;
            update();
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SegmentedControl::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || _tracked < 0 || _pressedByMouse) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // The segment on which Space went down is clicked, even if an arrow key has moved _focused
    // since.
    const int segment = _tracked;
    endTracking();
    click(segment);
}

void SegmentedControl::changeEvent(QEvent *event)
{
    // Disabling the control in mid-press ends the press, so a later release finds nothing tracked
    // and sends no action.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endTracking();
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// Selects before emitting, so slots of triggered() read the new selection. On the segment already
// selected, triggered() is the only signal. The callers check the enabled flags.
void SegmentedControl::click(int segment)
{
    setSelectedSegment(segment);
    Q_EMIT triggered();
}

// Resets the press fields together, so highlightedSegment() and isPressedByMouse() never describe
// different presses. It may run with no press under way, as changeEvent() does.
void SegmentedControl::endTracking()
{
    _heldMenu->pressEnded();
    _tracked = -1;
    _highlighted = false;
    _pressedByMouse = false;
    update();
}

} // namespace zv
