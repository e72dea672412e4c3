/*
 * Gives scroll areas image-based scroll bars and describes the same look in CSS for web content.
 * One shared proxy style does the widget side: knobRect places the knob for a slider option, and
 * the sub-control rectangles, hit testing and drawing all use it, so the knob responds where it is
 * drawn. The images are loaded once and serve both the style and the style sheet, which joins the
 * parts of a knob into one embedded picture.
 */
#include "ZVScroller.h"

#include "ImageNamed.h"

#include "ui/Drawing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <cmath>

namespace {

// The braces fill Images in the order start, fill, end, slot. Only the knob's parts have a
// disabled variant; the slot is the active picture in both states.
ZVScrollerStyle::Images loadImages(Qt::Orientation orientation, bool active)
{
    const QString state = active ? QStringLiteral("active") : QStringLiteral("disabled");
    // For example, part "top" in the active state gives scroller_knob_top_active.png.
    auto named = [&](const QString &part) {
        return zvImageNamed(QStringLiteral("scroller_knob_%1_%2.png").arg(part, state));
    };
    if (orientation == Qt::Vertical)
        return {named(QStringLiteral("top")), named(QStringLiteral("vertical_fill")),
                named(QStringLiteral("bottom")),
                zvImageNamed(QStringLiteral("scroller_knob_slot_vertical_active.png"))};
    return {named(QStringLiteral("left")), named(QStringLiteral("horizontal_fill")),
            named(QStringLiteral("right")),
            zvImageNamed(QStringLiteral("scroller_knob_slot_horizontal_active.png"))};
}

// The result is an integer rectangle in widget units, hence the ratio of 1; drawComplexControl
// aligns the knob again for its painter.
QRect snapped(const QRectF &rect)
{
    return zv::alignToDevicePixels(rect, 1.0).toRect();
}

} // namespace

ZVScroller::ZVScroller(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    // A widget does not take ownership of the style set on it, so one style can serve all the
    // scrollers.
    setStyle(ZVScrollerStyle::shared());
}

qreal ZVScroller::minDimension(Qt::Orientation orientation)
{
    // The fill's length along the bar is the shortest knob allowed. A bar shorter than this has no
    // knob at all.
    const QSizeF fill = ZVScrollerStyle::images(orientation, true).fill.deviceIndependentSize();
    return orientation == Qt::Vertical ? fill.height() : fill.width();
}

bool ZVScroller::isActive() const
{
    return window()->isActiveWindow();
}

bool ZVScroller::event(QEvent *event)
{
    // The knob's images follow the window's activation.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QScrollBar::event(event);
}

void ZVScroller::install(QAbstractScrollArea *area)
{
    // A bar that is already a ZVScroller is kept, so calling this again changes nothing. Otherwise
    // the area takes ownership of the new bar, copies the old one's range and value to it and
    // deletes the old one.
    if (!qobject_cast<ZVScroller *>(area->verticalScrollBar()))
        area->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    if (!qobject_cast<ZVScroller *>(area->horizontalScrollBar()))
        area->setHorizontalScrollBar(new ZVScroller(Qt::Horizontal));
    // The square where both meet is black like them.
    if (!area->cornerWidget()) {
        auto *corner = new QWidget;
        // A plain child widget paints no background by itself, so the black of the palette would
        // not show without this.
        corner->setAutoFillBackground(true);
        QPalette palette = corner->palette();
        palette.setColor(QPalette::Window, Qt::black);
        corner->setPalette(palette);
        area->setCornerWidget(corner);
    }
}

namespace {

// The three parts stacked along the orientation into one image, for a CSS border image.
QImage composed(const ZVScrollerStyle::Images &images, Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    const QImage parts[] = {images.start, images.fill, images.end};
    int along = 0, across = 0;
    // Lengths add up along the bar and the widest part sets the other side, all in image pixels:
    // parts 6, 10 and 6 long make 22.
    for (const QImage &part : parts) {
        along += vertical ? part.height() : part.width();
        across = std::max(across, vertical ? part.width() : part.height());
    }
    QImage image(vertical ? QSize(across, along) : QSize(along, across),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    int offset = 0;
    for (const QImage &part : parts) {
        QImage plain = part;
        // At ratio 1 the painter puts one image pixel on one pixel. A part with ratio 2 would be
        // drawn at half its size and leave a gap before the next offset.
        plain.setDevicePixelRatio(1.0);
        painter.drawImage(vertical ? QPoint(0, offset) : QPoint(offset, 0), plain);
        offset += vertical ? part.height() : part.width();
    }
    return image;
}

QString dataUrl(QImage image)
{
    // The parameter is a copy, so the caller's image keeps its ratio.
    image.setDevicePixelRatio(1.0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Embedding the PNG as base64 lets the style sheet work without any image file beside it.
    return QStringLiteral("url(data:image/png;base64,%1)")
        .arg(QString::fromLatin1(bytes.toBase64()));
}

// The CSS rules of the knob of one orientation and state.
QString thumbRule(Qt::Orientation orientation, bool active)
{
    const ZVScrollerStyle::Images &images = ZVScrollerStyle::images(orientation, active);
    const bool vertical = orientation == Qt::Vertical;
    const QImage image = composed(images, orientation);
    // Cap lengths in the image's pixels (slices) and in points (borders).
    const int startPixels = vertical ? images.start.height() : images.start.width();
    const int endPixels = vertical ? images.end.height() : images.end.width();
    // The fill's ratio is applied to the caps as well, so the three parts need to share one ratio.
    const qreal ratio = images.fill.devicePixelRatio();
    const qreal thickness = (vertical ? images.fill.width() : images.fill.height()) / ratio;
    // Splits the 13 px track around the knob, centred with rounding down and then moved 1 px on. A
    // thickness of 8 gives floor(2.5) + 1 = 3 before and 13 - 3 - 8 = 2 after; a thickness of 13
    // gives 1 before, and the lower bound keeps the rest at 0 instead of -1.
    const int before = int(std::floor((13.0 - thickness) * 0.5) + 1.0);
    const int after = std::max(0, 13 - before - int(thickness));
    // The active rule has the bare selector. The other adds :window-inactive, which is more
    // specific and so wins while the window is inactive.
    const QString selector
        = QStringLiteral("::-webkit-scrollbar-thumb:%1%2")
              .arg(vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"),
                   active ? QString() : QStringLiteral(":window-inactive"));
    // CSS reads the four widths as top, right, bottom, left. The caps take the two sides along the
    // bar, and the transparent space the two sides across it.
    const QString widths = vertical ? QStringLiteral("%1px %2px %3px %4px")
                                          .arg(startPixels / ratio)
                                          .arg(after)
                                          .arg(endPixels / ratio)
                                          .arg(before)
                                    : QStringLiteral("%1px %2px %3px %4px")
                                          .arg(before)
                                          .arg(endPixels / ratio)
                                          .arg(after)
                                          .arg(startPixels / ratio);
    // Same side order as the widths, but in image pixels and without a unit. The sides across the
    // bar are 0 because the composed image has no margin there.
    const QString slices = vertical ? QStringLiteral("%1 0 %2 0").arg(startPixels).arg(endPixels)
                                    : QStringLiteral("0 %1 0 %2").arg(endPixels).arg(startPixels);
    // The five strings go in with a single call, so text inside one is not searched for place
    // markers while the others are filled in. The number then takes the remaining %6.
    return QStringLiteral("%1 { border-style: solid; border-color: transparent; border-width: "
                          "%2; border-image: %3 %4 fill stretch; min-%5: %6px; }\n")
        .arg(selector, widths, dataUrl(image), slices,
             vertical ? QStringLiteral("height") : QStringLiteral("width"))
        .arg(ZVScroller::minDimension(orientation));
}

} // namespace

QString ZVScroller::webStyleSheet()
{
    const ZVScrollerStyle::Images &vertical = ZVScrollerStyle::images(Qt::Vertical, true);
    const ZVScrollerStyle::Images &horizontal = ZVScrollerStyle::images(Qt::Horizontal, true);
    QString css;
    // The 13px here is the same 13 that thumbRule divides between the knob and its margins; they
    // have to change together.
    css += QStringLiteral("::-webkit-scrollbar { width: 13px; height: 13px; "
                          "background-color: #000000; }\n"
                          "::-webkit-scrollbar-button { display: none; }\n"
                          "::-webkit-scrollbar-corner { background-color: #000000; }\n");
    // The slot picture is 12px wide and starts at x = 1. The inset shadow blackens the free first
    // column, as the edge line does in drawComplexControl.
    css += QStringLiteral("::-webkit-scrollbar-track:vertical { background: %1 repeat-y; "
                          "background-size: 12px auto; background-position: 1px 0; "
                          "box-shadow: inset 1px 0 0 #000000; }\n")
               .arg(dataUrl(vertical.slot));
    // Here the slot takes the full 13px, and the shadow lies over its top row.
    css += QStringLiteral("::-webkit-scrollbar-track:horizontal { background: %1 repeat-x; "
                          "background-size: auto 13px; box-shadow: inset 0 1px 0 #000000; }\n")
               .arg(dataUrl(horizontal.slot));
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal})
        for (bool active : {true, false})
            css += thumbRule(orientation, active);
    return css;
}

// The proxy owns the Fusion style, which answers whatever is not overridden here, regardless of
// the style the application runs with.
ZVScrollerStyle::ZVScrollerStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

ZVScrollerStyle *ZVScrollerStyle::shared()
{
    // The style is deleted with the application object, its parent. The QPointer then reads null,
    // so a later call creates a new style instead of returning a dangling pointer.
    static QPointer<ZVScrollerStyle> style;
    if (!style) {
        style = new ZVScrollerStyle;
        style->setParent(qApp);
    }
    return style;
}

const ZVScrollerStyle::Images &ZVScrollerStyle::images(Qt::Orientation orientation, bool active)
{
    // Loaded at the first call; the order of the entries is what the index below relies on.
    static const Images all[] = {
        loadImages(Qt::Vertical, true),
        loadImages(Qt::Vertical, false),
        loadImages(Qt::Horizontal, true),
        loadImages(Qt::Horizontal, false),
    };
    // Vertical and inactive gives 0 + 1 = 1, horizontal and active 2 + 0 = 2.
    return all[(orientation == Qt::Vertical ? 0 : 2) + (active ? 0 : 1)];
}

int ZVScrollerStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                 const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return int(ZVScroller::scrollerWidth());
    // This metric carries one value for both orientations. knobRect does not read it, but takes
    // the minimum of the bar's own orientation.
    case PM_ScrollBarSliderMin:
        return int(ZVScroller::minDimension(Qt::Vertical));
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ZVScrollerStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                               QStyleHintReturn *returnData) const
{
    // With 0 for these hints a click beside the knob pages instead of jumping there, the bar does
    // not fade away as an overlay, and it has no context menu.
    switch (hint) {
    case SH_ScrollBar_LeftClickAbsolutePosition:
    case SH_ScrollBar_Transient:
    case SH_ScrollBar_ContextMenu:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

Qt::Orientation ZVScrollerStyle::orientationOf(const QRect &bounds)
{
    // The shape decides, not the option's orientation field; a square counts as vertical.
    return bounds.width() > bounds.height() ? Qt::Horizontal : Qt::Vertical;
}

bool ZVScrollerStyle::hasKnob(const QStyleOptionSlider &option)
{
    const Qt::Orientation orientation = orientationOf(option.rect);
    const int length = orientation == Qt::Horizontal ? option.rect.width() : option.rect.height();
    // There is no knob when there is nothing to scroll or when the bar is shorter than the
    // shortest knob.
    return option.maximum > option.minimum && ZVScroller::minDimension(orientation) <= length;
}

QRect ZVScrollerStyle::knobRect(const QStyleOptionSlider &option)
{
    const QRect bounds = option.rect;
    const Qt::Orientation orientation = orientationOf(bounds);
    const bool horizontal = orientation == Qt::Horizontal;
    const int length = horizontal ? bounds.width() : bounds.height();
    const qreal minimum = ZVScroller::minDimension(orientation);
    // Widened before the subtraction, because the distance between two ints can exceed an int.
    const qint64 range = qint64(option.maximum) - option.minimum;
    // The same conditions as in hasKnob, so a direct call gets a null rectangle too. A positive
    // range also keeps the division below away from zero.
    if (range <= 0 || length < minimum)
        return {};

    // The knob's length shows the visible share of the whole, its position the value.
    const qreal share = qreal(option.pageStep) / qreal(range + option.pageStep);
    // A bar 200 long with a range of 300 and a page step of 100 has a share of 100 / 400, so the
    // knob is 50 long, provided the minimum is not larger. The outer bound keeps it within the
    // bar.
    const int knobLength
        = std::min(length, std::max(int(std::lround(minimum)), int(std::lround(length * share))));
    // The knob can travel length - knobLength, 150 in that example, so position 150 in a range of
    // 0 to 300 puts it at 75. Using sliderPosition instead of the value lets the knob follow a
    // drag even with tracking off.
    const int position
        = QStyle::sliderPositionFromValue(option.minimum, option.maximum, option.sliderPosition,
                                          length - knobLength, option.upsideDown);
    // The active picture is measured for both states, so the knob keeps its place when the
    // window's activation changes.
    const QImage &fill = images(orientation, true).fill;
    const QSizeF fillSize = fill.deviceIndependentSize();
    QRectF knob;
    if (horizontal) {
        // Across the bar this is the same centring as in thumbRule: rounded down, then 1 further.
        const qreal thickness = fillSize.height();
        knob = QRectF(bounds.x() + position,
                      bounds.y() + std::floor((bounds.height() - thickness) * 0.5) + 1.0,
                      knobLength, thickness);
    } else {
        const qreal thickness = fillSize.width();
        knob = QRectF(bounds.x() + std::floor((bounds.width() - thickness) * 0.5) + 1.0,
                      bounds.y() + position, thickness, knobLength);
    }
    return snapped(knob);
}

QRect ZVScrollerStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                      SubControl subControl, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect bounds = slider->rect;
    const bool horizontal = orientationOf(bounds) == Qt::Horizontal;
    const QRect knob = hasKnob(*slider) ? knobRect(*slider) : QRect();
    switch (subControl) {
    case SC_ScrollBarGroove:
        return bounds;
    case SC_ScrollBarSlider:
        return knob;
    case SC_ScrollBarSubPage:
        // Without a knob there is nothing to page through, so both page areas are empty.
        if (knob.isNull())
            return {};
        // From the bar's start up to the knob; it has no extent while the knob is at the start.
        return horizontal
                   ? QRect(bounds.left(), bounds.top(), knob.left() - bounds.left(),
                           bounds.height())
                   : QRect(bounds.left(), bounds.top(), bounds.width(), knob.top() - bounds.top());
    case SC_ScrollBarAddPage:
        if (knob.isNull())
            return {};
        // right() and bottom() of a QRect are the last column and row inside it, so the area
        // starts one further on. With the bar ending at 199 and the knob at 124 it starts at 125
        // and is 199 - 124 = 75 long.
        return horizontal ? QRect(knob.right() + 1, bounds.top(), bounds.right() - knob.right(),
                                  bounds.height())
                          : QRect(bounds.left(), knob.bottom() + 1, bounds.width(),
                                  bounds.bottom() - knob.bottom());
    default:
        // No arrows, no jump-to-end parts.
        return {};
    }
}

QStyle::SubControl ZVScrollerStyle::hitTestComplexControl(ComplexControl control,
                                                          const QStyleOptionComplex *option,
                                                          const QPoint &point,
                                                          const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider)
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    // A bar without a knob reports no part at all, so a press on it neither drags nor pages.
    if (!hasKnob(*slider) || !slider->rect.contains(point))
        return SC_None;
    const QRect knob = knobRect(*slider);
    if (knob.contains(point))
        return SC_ScrollBarSlider;
    // Along the length, before or after the knob, whatever the point's place across it.
    const bool horizontal = orientationOf(slider->rect) == Qt::Horizontal;
    const int along = horizontal ? point.x() : point.y();
    const int start = horizontal ? knob.left() : knob.top();
    const int end = horizontal ? knob.right() : knob.bottom();
    if (along < start)
        return SC_ScrollBarSubPage;
    if (along > end)
        return SC_ScrollBarAddPage;
    // Reached by a point level with the knob but in the margin beside it, which belongs to neither
    // page area.
    return SC_ScrollBarGroove;
}

void ZVScrollerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRectF bounds = slider->rect;
    const Qt::Orientation orientation = orientationOf(slider->rect);
    // The state flag reflects the window's activation, and the update() in ZVScroller::event has
    // it read again after a change.
    const bool active = slider->state & State_Active;
    painter->save();
    painter->fillRect(bounds, Qt::black);

    const Images &slot = images(orientation, true);
    // The slot has no end caps, so one picture serves as all three parts. On a vertical bar it
    // starts 1 in, leaving the first column to the edge line.
    if (orientation == Qt::Vertical)
        zv::drawThreePartImage(*painter, bounds.adjusted(1.0, 0, 0, 0), slot.slot, slot.slot,
                               slot.slot, Qt::Vertical);
    else
        zv::drawThreePartImage(*painter, bounds, slot.slot, slot.slot, slot.slot, Qt::Horizontal);

    if (hasKnob(*slider)) {
        const Images &knob = images(orientation, active);
        zv::drawThreePartImage(*painter, zv::alignToDevicePixels(*painter, knobRect(*slider)),
                               knob.start, knob.fill, knob.end, orientation);
    }
    // Drawn last, so that neither the slot nor the knob covers the line.
    zv::drawEdgeLine(*painter, bounds, orientation == Qt::Horizontal ? Qt::TopEdge : Qt::LeftEdge,
                     Qt::black);
    painter->restore();
}
