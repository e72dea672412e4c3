/*
 * Draws the segmented buy button, both for this control and for table cells. The control's paint
 * event gathers its segments and a look, then calls the static paint, which needs no widget; the
 * rectangle helpers are static too, so a table delegate can reuse the same geometry for drawing
 * and hit testing. One set of slices covers the whole button, while labels, colours and menu
 * arrows are handled segment by segment.
 */
#include "ZVBuyButton.h"

#include "KitFonts.h"

#include "ui/Drawing.h"
#include "ui/HeldMenu.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Points a segment with a menu keeps free at its right for the arrow.
constexpr qreal kMenuArrowSpace = 6.0;

} // namespace

ZVBuyButton::ZVBuyButton(QWidget *parent)
    : zv::SegmentedControl(parent)
{
    setTrackingMode(Momentary);
    setFont(labelFont());
}

// Disabled wins over pressed, so a disabled button does not show the pressed slices.
ZVButtonImageState ZVBuyButton::imageState(const Look &look)
{
    if (!look.enabled)
        return ZVButtonImageState::Disabled;
    if (look.pressed)
        return ZVButtonImageState::Pressed;
    return ZVButtonImageState::Active;
}

QRectF ZVBuyButton::drawingRectForBounds(const QRectF &bounds)
{
    // Bounds 25 high put the band floor(7 * 0.5) = 3 below their top. Under 18 the offset turns
    // negative: at height 15 it is floor(-1.5) = -2, and the band overhangs the bounds.
    return QRectF(bounds.x(), bounds.y() + std::floor((bounds.height() - 18.0) * 0.5),
                  bounds.width(), 18.0);
}

QRectF ZVBuyButton::buttonFrame(const QRectF &frame, bool inTable)
{
    return inTable ? frame.adjusted(5.0, 0.0, -5.0, 0.0) : frame;
}

QRectF ZVBuyButton::labelRect(const QRectF &segment, qreal labelHeight, bool inTable)
{
    // A label 13 high in a segment 20 high starts floor(3.5) = 3 down, or 4 in a table.
    return QRectF(segment.x(),
                  segment.y() + std::floor((segment.height() - labelHeight) * 0.5)
                      + (inTable ? 1.0 : 0.0),
                  segment.width(), labelHeight);
}

QFont ZVBuyButton::labelFont()
{
    return zvSystemFont(10.0, true);
}

void ZVBuyButton::paint(QPainter &painter, const QRectF &frame, const QList<Segment> &segments,
                        const Look &look)
{
    // The table inset is applied here to the slices only. Segment frames are used as given, so a
    // caller drawing a cell has to pass frames already inset.
    const QRectF button = buttonFrame(frame, look.inTable);
    const ZVThreePartImages &images = zvSharedStandardButtonImages(imageState(look));
    zv::drawThreePartImage(painter, drawingRectForBounds(button), images.left, images.centre,
                           images.right, Qt::Horizontal);

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    for (const Segment &segment : segments) {
        QRectF rect = labelRect(segment.frame, metrics.height(), look.inTable);
        const QColor colour = segment.enabled && look.enabled ? QColor(Qt::white)
                                                              : zvDisabledTextColour();
        if (segment.hasMenu) {
            // Narrowed before the text is drawn, so both the centring and the eliding below use
            // the width left of the arrow.
            rect.adjust(0, 0, -kMenuArrowSpace, 0);
            zv::HeldMenu::drawIndicator(painter, drawingRectForBounds(segment.frame), colour);
        }
        painter.setPen(colour);
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(segment.label, Qt::ElideRight, rect.width()));
    }
    painter.restore();
}

QSize ZVBuyButton::sizeHint() const
{
    return QSize(zv::SegmentedControl::sizeHint().width(), 20);
}

void ZVBuyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QList<Segment> segments;
    for (int i = 0; i < segmentCount(); ++i)
        segments.append({label(i), segmentRect(i), isSegmentEnabled(i), menu(i) != nullptr});
    Look look;
    look.enabled = isEnabled();
    // A highlighted segment alone is not enough: a keyboard press can highlight one without the
    // mouse being down.
    look.pressed = highlightedSegment() >= 0 && isPressedByMouse();
    paint(painter, rect(), segments, look);
}
