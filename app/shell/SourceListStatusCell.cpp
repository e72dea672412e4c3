/*
 * Paints the status of one source list row, as a count badge or as a progress wheel. paint() reads
 * the item from the index and drawWithFrame() uses the stored object value; both end in
 * drawItem(), which chooses the drawing by the item's status type. Badge and wheel geometry are
 * computed by static functions apart from the painting, while the badge colours are looked up on
 * each draw from the application's state and the view's focus, so nothing has to be refreshed when
 * these change.
 */
#include "SourceListStatusCell.h"

#include "SourceItem.h"
#include "SourceListBadge.h"
#include "SourceListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

#include <cmath>

namespace {

constexpr int kRayCount = 12;

bool isApplicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Whether the keyboard focus is in the list or in a widget inside it (an editor).
bool hasFocusInside(const QAbstractItemView *view)
{
    const QWidget *focus = QApplication::focusWidget();
    // isAncestorOf() does not count a widget as its own ancestor, hence the separate test for the
    // view itself.
    return view && focus && (focus == view || view->isAncestorOf(focus));
}

QColor counterTextColour(const QAbstractItemView *view, bool highlighted)
{
    if (!highlighted)
        return Qt::white;
    const QColor dimmed = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.6f);
    // A null view has no focus inside, so the view is dereferenced here only when there is one; a
    // null view falls through to the last return.
    if (hasFocusInside(view)) {
        // The list paints its own selection; the platform's selection colour comes from
        // the application's palette.
        return view->isActiveWindow()
                   ? QApplication::palette().color(QPalette::Active, QPalette::Highlight)
                   : dimmed;
    }
    return isApplicationActive() ? QColor(138, 153, 185) : dimmed;
}

QColor counterFillColour(bool highlighted)
{
    // The fill follows the application's state alone; the view's window and focus affect only the
    // text colour.
    if (isApplicationActive())
        return highlighted ? QColor(Qt::white) : QColor(71, 71, 71);
    return highlighted ? QColor(32, 33, 32) : QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.6f);
}

QColor progressRayColour(int ray)
{
    // The root lets the grey rise quickly at first: ray 0 is 0 (black), ray 1 is 0.25, ray 4 is
    // 0.5 and ray 9 is 0.75. The cap acts only on ray 11, whose 0.83 becomes 0.8.
    const float grey = float(qMin(0.25 * std::sqrt(double(ray)), 0.8));
    return QColor::fromRgbF(grey, grey, grey, 1.0f);
}

} // namespace

SourceListStatusCell::SourceListStatusCell(QObject *parent)
    : SourceListDataCell(parent)
{}

SourceItem *SourceListStatusCell::objectValue() const
{
    return _objectValue;
}

void SourceListStatusCell::setObjectValue(SourceItem *item)
{
    if (_objectValue == item)
        return;
    // Held in a QPointer, which turns null when the item is destroyed; drawItem() then draws
    // nothing.
    _objectValue = item;
}

QRectF SourceListStatusCell::expansionFrameWithFrame(const QRectF &)
{
    return {};
}

QFont SourceListStatusCell::counterFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

QRectF SourceListStatusCell::counterRectForFrame(const QRectF &frame, double value)
{
    const QString text = SourceListBadge::text(value);
    const qreal width
        = SourceListBadge::width(QFontMetricsF(counterFont()).horizontalAdvance(text));
    // A badge 22 wide in a frame 40 wide starts 9 from the left edge. One wider than the frame
    // gets a negative offset and sticks out equally on both sides.
    return QRectF(frame.x() + (frame.width() - width) / 2, frame.y() + 4, width,
                  SourceListBadge::kHeight);
}

void SourceListStatusCell::drawCounterWithValue(QPainter *painter, double value,
                                                const QRectF &frame, const QAbstractItemView *view,
                                                bool highlighted)
{
    // The whole part: a value below 1 shows no badge.
    if (std::trunc(value) <= 0)
        return;
    SourceListBadge::draw(painter, counterRectForFrame(frame, value), SourceListBadge::text(value),
                          counterFont(), counterFillColour(highlighted),
                          counterTextColour(view, highlighted));
}

SourceListStatusCell::ProgressWheel SourceListStatusCell::progressWheelForFrame(const QRectF &frame,
                                                                                double value)
{
    ProgressWheel wheel;
    const qreal size = qMin(frame.width() - 5, frame.height() - 5);
    if (size <= 0)
        return wheel;
    const bool large = size >= 32;
    const qreal inner = size * (large ? 0.23 : 0.27);
    const qreal outer = size * (large ? 0.38 : 0.48);
    wheel.lineWidth = size * 0.08;

    // The value turns the wheel in twelfths; y grows downwards, so 270 degrees is straight
    // up and a smaller angle is further counter-clockwise.
    const int phase = qRound(value * kRayCount);
    const QPointF centre = frame.center();
    wheel.rays.reserve(kRayCount);
    for (int ray = 0; ray < kRayCount; ++ray) {
        // A value of 0.25 is phase 3: ray 0 lies at 360 degrees and points right, ray 1 at 330. A
        // growing value thus turns the wheel clockwise, and values outside 0 to 1 wrap round, as
        // whole turns change neither sine nor cosine.
        const qreal angle = qDegreesToRadians(qreal(270 + 30 * phase - 30 * ray));
        const QPointF direction(std::cos(angle), std::sin(angle));
        wheel.rays.append(QLineF(centre + inner * direction, centre + outer * direction));
    }
    return wheel;
}

void SourceListStatusCell::drawProgressWithFrame(QPainter *painter, const QRectF &frame,
                                                 double value)
{
    const ProgressWheel wheel = progressWheelForFrame(frame, value);
    // The view goes on to use this painter for other cells, so the pen and render hint set here
    // must not outlast the wheel.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (int ray = 0; ray < wheel.rays.size(); ++ray) {
        painter->setPen(QPen(progressRayColour(ray), wheel.lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(wheel.rays.at(ray));
    }
    painter->restore();
}

void SourceListStatusCell::drawItem(QPainter *painter, const QRectF &frame, const SourceItem *item,
                                    const QAbstractItemView *view, bool highlighted)
{
    if (!item || !item->showsStatus())
        return;
    // Every status type other than the count is drawn as a wheel.
    if (item->statusType() == SourceItem::kStatusCount)
        drawCounterWithValue(painter, item->statusValue(), frame, view, highlighted);
    else
        drawProgressWithFrame(painter, frame, item->statusValue());
}

void SourceListStatusCell::drawWithFrame(QPainter *painter, const QRectF &frame,
                                         const QAbstractItemView *view, bool highlighted) const
{
    drawItem(painter, frame, _objectValue, view, highlighted);
}

void SourceListStatusCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto *item = static_cast<const SourceItem *>(
        index.data(SourceListModel::SourceItemRole).value<void *>());
    // Null when the option's widget is not an item view; the option's state flag alone then
    // decides the highlight.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The source list draws its own selection and hands the rows over unselected.
    const bool highlighted
        = (option.state & QStyle::State_Selected)
          || (view && view->selectionModel() && view->selectionModel()->isSelected(index));
    drawItem(painter, option.rect, item, view, highlighted);
}

bool SourceListStatusCell::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        // Hides a tooltip still up from another cell. Returning true marks the event as handled,
        // so the base class gets no chance to show one.
        QToolTip::hideText();
        return true;
    }
    return SourceListDataCell::helpEvent(event, view, option, index);
}
