#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The arithmetic of the selection bar and its two container views, as pure functions: the
// text measure is handed in, so the numbers can be checked without fonts.
namespace selectionbar {

// The width of a label in the section control's font.
using TextMeasure = std::function<qreal(const QString &)>;

// Height of the section control.
constexpr qreal kSectionControlHeight = 19.0;

// (widest label + 20) × number of labels, in double precision; 0 without labels.
float preferredWidth(const QStringList &labels, const TextMeasure &measure);

// Every segment's width for a total: floor(total / count); 0 without segments.
float segmentWidth(float total, int count);

// The preferred rectangle of the section control: the preferred width by the control's
// height, centred in the bounds both ways.
QRectF preferredRect(const QSizeF &bounds, float preferred);

struct Accessory
{
    // The width recorded when the view was set.
    float preferredWidth = 0;
    // The view's width right now (the right view's counts towards the need).
    qreal currentWidth = 0;
    qreal height = 0;
};

struct BarInput
{
    QSizeF bounds;
    float preferredWidth = 0;
    int segmentCount = 0;
    std::optional<Accessory> left;
    std::optional<Accessory> right;
};

struct BarLayout
{
    // The total the segments share (scale × preferred width) and what each gets of it.
    float total = 0;
    float segmentWidth = 0;
    // Frames in the bar's coordinates, before they are snapped to device pixels.
    QRectF sectionControl;
    std::optional<QRectF> left;
    std::optional<QRectF> right;
};

// The bar's layout: the segments share the room left beside the accessory views (shrunk by
// one factor when the room is below the need), the control sits centred 1 point above the
// middle, the right view at most its recorded width 10 points from the right edge, the left
// view likewise from the left edge.
BarLayout layoutBar(const BarInput &input);

// A row of controls at their preferred widths (ZVSelectionBarAccessoryView).
enum class RowDirection {
    FromRight, // rightmost first, flush with the right edge
    FromLeft,  // leftmost first, from x = 0
    Unmoved    // widths change, positions stay
};

struct RowItem
{
    QRectF frame;
    // The width recorded when the row woke; none for a control added later, which keeps
    // its own width as its limit.
    std::optional<qreal> preferredWidth;
};

// New frames in the order of the items given; items share floor((W - 5 (n - 1)) / n) at most.
QList<QRectF> layoutRow(qreal width, const QList<RowItem> &items, RowDirection direction);

// A label beside a pop-up (ZVLabeledPopupView): the pop-up at most its recorded width,
// flush right; the label from x = 0 to 3 points short of the pop-up.
struct LabeledPopupLayout
{
    QRectF label;
    QRectF popup;
};
LabeledPopupLayout layoutLabeledPopup(qreal width, const QRectF &label, const QRectF &popup,
                                      qreal popupPreferredWidth);

} // namespace selectionbar
