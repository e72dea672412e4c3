/*
 * Lays out and paints browser tabs from the values in their tab cells. drawTabBar picks the cells
 * to paint and sends them through drawTabCell, which lays down the three-part background and then
 * has drawInteriorWithTabCell add the close button, icon, counter and title. The rectangle and
 * text methods answer callers and feed this drawing too, so a changed margin has to be carried
 * through both. Button images belong to the style object and are archived with it; the tab
 * backgrounds are shared by all styles.
 */
#include "ZVBrowserTabStyle.h"

#include "BrowserResources.h"
#include "ZVBrowserItem.h"
#include "ZVTextStyle.h"


#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "ui/Drawing.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Has to agree with tabCellHeight() in the header, which returns 24 on its own; drawTabCell forces
// the background to this height.
constexpr qreal kTabHeight = 24.0;

// The six tab images, made once for every style.
struct TabImages
{
    QImage unselectedLeft, unselectedRight, unselectedFill;
    QImage selectedLeft, selectedRight, selectedFill;
};

const TabImages &tabImages()
{
    // The initialisers fill the members by position, so this order must follow the declaration
    // order in TabImages: left, right, fill, unselected first.
    static const TabImages images{zvBrowserImage("browser_tab_unselected_left.png"),
                                  zvBrowserImage("browser_tab_unselected_right.png"),
                                  zvBrowserImage("browser_tab_unselected_fill.png"),
                                  zvBrowserImage("browser_tab_selected_left.png"),
                                  zvBrowserImage("browser_tab_selected_right.png"),
                                  zvBrowserImage("browser_tab_selected_fill.png")};
    return images;
}

// Archive keys of the nine button images. They are matched by index with the field arrays in the
// decoding constructor and in encodeWithCoder, so an entry added or moved here must change in
// both. A renamed key no longer finds its image in archives already written.
const QStringList &imageKeys()
{
    static const QStringList keys{
        QStringLiteral("unifiedCloseButton"),      QStringLiteral("unifiedCloseButtonDown"),
        QStringLiteral("unifiedCloseButtonOver"),  QStringLiteral("unifiedCloseDirtyButton"),
        QStringLiteral("unifiedCloseDirtyButtonDown"), QStringLiteral("unifiedCloseDirtyButtonOver"),
        QStringLiteral("addTabButtonImage"),       QStringLiteral("addTabButtonPressedImage"),
        QStringLiteral("addTabButtonRolloverImage")};
    return keys;
}

QByteArray pngData(const QImage &image)
{
    // A null image becomes empty data, which imageFromData turns back into a null image.
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The PNG data does not bring back the device pixel ratio, so it is set again here: at a ratio of
// 2, a 24-pixel image measures 12 points. Empty or unreadable data gives a null image.
QImage imageFromData(const QByteArray &data, qreal devicePixelRatio)
{
    QImage image = QImage::fromData(data, "PNG");
    if (!image.isNull())
        image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

ZVBrowserItem *browserItemOf(const zv::TabBarCell &cell)
{
    return qobject_cast<ZVBrowserItem *>(cell.identifier);
}

QFont boldSystemFont(qreal size)
{
    return zvBoldFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), int(size));
}

} // namespace

ZVBrowserTabStyle::ZVBrowserTabStyle()
    : _unifiedCloseButton(zvBrowserImage("browser_tab_close"))
    , _unifiedCloseButtonDown(zvBrowserImage("browser_tab_close_down"))
    , _unifiedCloseButtonOver(zvBrowserImage("browser_tab_close_over"))
    , _unifiedCloseDirtyButton(zvBrowserImage("browser_tab_close_dirty"))
    , _unifiedCloseDirtyButtonDown(zvBrowserImage("browser_tab_close_dirty_down"))
    , _unifiedCloseDirtyButtonOver(zvBrowserImage("browser_tab_close_dirty_over"))
    , _addTabButtonImage(zvBrowserImage("browser_tab_add"))
    , _addTabButtonPressedImage(zvBrowserImage("browser_tab_add_down"))
    , _addTabButtonRolloverImage(zvBrowserImage("browser_tab_add_over"))
    , _hasCounterAttributes(true)
{
    // Counter font and colour are set up only here. The decoding constructor leaves
    // _hasCounterAttributes false, and attributedObjectCountValueForTabCell then uses opaque white
    // and a default-constructed font.
    _counterFont = zvBoldFont(QFont(QStringLiteral("Helvetica")), 11);
    _counterColour = QColor(255, 255, 255);
    _counterColour.setAlphaF(0.85);
}

ZVBrowserTabStyle::ZVBrowserTabStyle(zv::KeyedUnarchiver &coder)
{
    QImage *fields[] = {&_unifiedCloseButton,      &_unifiedCloseButtonDown,
                        &_unifiedCloseButtonOver,  &_unifiedCloseDirtyButton,
                        &_unifiedCloseDirtyButtonDown, &_unifiedCloseDirtyButtonOver,
                        &_addTabButtonImage,       &_addTabButtonPressedImage,
                        &_addTabButtonRolloverImage};
    const qreal ratio = coder.decodeDoubleForKey(QStringLiteral("devicePixelRatio"), 2.0);
    for (int i = 0; i < imageKeys().size(); ++i)
        *fields[i] = imageFromData(coder.decodeDataForKey(imageKeys().at(i)), ratio);
}

void ZVBrowserTabStyle::registerArchiveClass()
{
    zv::ArchiveRegistry::registerClass<ZVBrowserTabStyle>(QStringLiteral("ZVBrowserTabStyle"));
}

QString ZVBrowserTabStyle::archiveClassName() const
{
    return QStringLiteral("ZVBrowserTabStyle");
}

void ZVBrowserTabStyle::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    const QImage *fields[] = {&_unifiedCloseButton,      &_unifiedCloseButtonDown,
                              &_unifiedCloseButtonOver,  &_unifiedCloseDirtyButton,
                              &_unifiedCloseDirtyButtonDown, &_unifiedCloseDirtyButtonOver,
                              &_addTabButtonImage,       &_addTabButtonPressedImage,
                              &_addTabButtonRolloverImage};
    for (int i = 0; i < imageKeys().size(); ++i)
        coder.encodeObject(pngData(*fields[i]), imageKeys().at(i));
    // Only the plain close button's ratio is written, and decoding applies it to all nine images,
    // so they keep their sizes in points through a round trip as long as they share one ratio.
    coder.encodeObject(_unifiedCloseButton.devicePixelRatio(), QStringLiteral("devicePixelRatio"));
}

QString ZVBrowserTabStyle::name() const
{
    return QStringLiteral("Unified");
}

QRectF ZVBrowserTabStyle::dragRectForTabCell(const zv::TabBarCell &cell) const
{
    QRectF rect = cell.frame;
    rect.setWidth(rect.width() + 1.0);
    return rect;
}

// Places the button 8 points in from the right edge and 6 below the top: a 12-point-wide image in
// a frame from 0 to 120 starts at 120 - 12 - 8 = 100. closeButtonSuppressed is not considered
// here, so a caller has to test it first, as drawInteriorWithTabCell does.
QRectF ZVBrowserTabStyle::closeButtonRectForBounds(const zv::TabBarCell &cell,
                                                   const QRectF &frame) const
{
    if (!cell.hasCloseButton)
        return {};
    const QSizeF size = _unifiedCloseButton.deviceIndependentSize();
    return QRectF(QPointF(frame.right() - size.width() - 8.0, frame.y() + 6.0), size);
}

QRectF ZVBrowserTabStyle::iconRectForTabCell(const zv::TabBarCell &cell) const
{
    if (!cell.hasIcon)
        return {};
    return QRectF(cell.frame.x() + 8.0, cell.frame.y() + 4.0, 16.0, 16.0);
}

QRectF ZVBrowserTabStyle::indicatorRectForTabCell(const zv::TabBarCell &cell) const
{
    if (cell.indicatorHidden)
        return {};
    // The icon's place, whether or not the tab has an icon.
    return QRectF(cell.frame.x() + 8.0, cell.frame.y() + 4.0, 16.0, 16.0);
}

// Adds 8 points of padding to the digits and gives at least 20 points in all: digits 7 wide give
// 20, digits 18 wide give 26. The minimum also keeps the capsule wider than its two 7-point end
// radii.
qreal ZVBrowserTabStyle::counterWidth(const zv::TabBarCell &cell) const
{
    const qreal textWidth = attributedObjectCountValueForTabCell(cell).size().width();
    return std::max(textWidth + 8.0, 20.0);
}

QRectF ZVBrowserTabStyle::objectCounterRectForTabCell(const zv::TabBarCell &cell) const
{
    if (cell.objectCount == 0)
        return {};
    const qreal width = counterWidth(cell);
    qreal x = cell.frame.right() - 6.0 - width;
    if (!cell.indicatorHidden)
        x -= 20.0;
    return QRectF(x, cell.frame.y() + 4.0, width, 14.0);
}

// Adds up the parts a tab shows around a title of the given width. With a 12-point close button,
// an icon, a 60-point title, no count and a hidden indicator that is 22 + 20 + 60 + 6 = 108.
qreal ZVBrowserTabStyle::widthOfTabCell(const zv::TabBarCell &cell, qreal titleWidth) const
{
    qreal width = 6.0;
    // The button's sum replaces the starting 6 instead of adding to it, because it already
    // contains that margin: 12 + 4 + 6 = 22.
    if (cell.hasCloseButton && !cell.closeButtonSuppressed)
        width = _unifiedCloseButton.deviceIndependentSize().width() + 4.0 + 6.0;
    if (cell.hasIcon)
        width += 20.0;
    width += titleWidth;
    if (cell.objectCount > 0)
        width += counterWidth(cell) + 4.0;
    if (!cell.indicatorHidden)
        width += 20.0;
    width += 6.0;
    return std::ceil(width);
}

qreal ZVBrowserTabStyle::minimumWidthOfTabCell(const zv::TabBarCell &cell) const
{
    return widthOfTabCell(cell, 30.0);
}

qreal ZVBrowserTabStyle::desiredWidthOfTabCell(const zv::TabBarCell &cell) const
{
    return widthOfTabCell(cell, attributedStringValueForTabCell(cell).size().width());
}

zv::TabBarText ZVBrowserTabStyle::attributedObjectCountValueForTabCell(
    const zv::TabBarCell &cell) const
{
    zv::TabBarText text;
    text.text = QString::number(cell.objectCount);
    text.font = _counterFont;
    // A style read from an archive has no counter attributes: the platform's defaults.
    text.colour = _hasCounterAttributes ? _counterColour : QColor(Qt::white);
    return text;
}

zv::TabBarText ZVBrowserTabStyle::attributedStringValueForTabCell(const zv::TabBarCell &cell) const
{
    zv::TabBarText text;
    text.text = cell.title;
    text.font = boldSystemFont(11.0);
    QColor colour = QPalette().color(QPalette::Active, QPalette::WindowText);
    colour.setAlphaF(0.83);
    text.colour = colour;
    QColor shadow(255, 255, 255);
    // State 1 is the selected tab, as in drawTabCell. The || is evaluated before the choice, so a
    // selected or highlighted tab gets 0.8.
    shadow.setAlphaF(cell.state == 1 || cell.highlighted ? 0.8 : 0.5);
    text.shadowColour = shadow;
    // One point down (the platform's (0, -1) in its upward coordinates).
    text.shadowOffset = QPointF(0.0, 1.0);
    text.alignment = Qt::AlignHCenter;
    text.elideMode = Qt::ElideRight;
    return text;
}

QImage ZVBrowserTabStyle::closeButtonImageForCell(const zv::TabBarCell &cell) const
{
    if (cell.isEdited) {
        if (cell.closeButtonPressed)
            return _unifiedCloseDirtyButtonDown;
        return cell.closeButtonOver ? _unifiedCloseDirtyButtonOver : _unifiedCloseDirtyButton;
    }
    if (cell.closeButtonPressed)
        return _unifiedCloseButtonDown;
    return cell.closeButtonOver ? _unifiedCloseButtonOver : _unifiedCloseButton;
}

void ZVBrowserTabStyle::drawTabCell(QPainter &painter, const zv::TabBarCell &cell,
                                    const zv::TabBar &)
{
    const TabImages &images = tabImages();
    QRectF frame = cell.frame;
    frame.setHeight(kTabHeight);
    if (cell.state == 1)
        zv::drawThreePartImage(painter, frame, images.selectedLeft, images.selectedFill,
                               images.selectedRight, Qt::Horizontal);
    else
        zv::drawThreePartImage(painter, frame, images.unselectedLeft, images.unselectedFill,
                               images.unselectedRight, Qt::Horizontal);
    // Comes last, since the background images would otherwise cover the button, icon and texts.
    drawInteriorWithTabCell(painter, cell);
}

void ZVBrowserTabStyle::drawInteriorWithTabCell(QPainter &painter, const zv::TabBarCell &cell) const
{
    const QRectF frame = cell.frame;
    // titleX is where the title begins and moves right past the icon; room is counted from the
    // frame's left edge and shrinks for the close button. A plain 120-point tab at x = 0 has room
    // 110, so its title starts at 6 and is 110 - 6 - 4 = 100 wide.
    qreal titleX = frame.x() + 6.0;
    qreal room = frame.width() - 10.0;

    // The platform's upward coordinates and bottom-left image origins cancel out here:
    // every image is drawn from the top-left corner of its rectangle.
    if (cell.hasCloseButton && !cell.closeButtonSuppressed) {
        const QRectF place = closeButtonRectForBounds(cell, frame);
        const QImage image = closeButtonImageForCell(cell);
        painter.drawImage(QRectF(place.topLeft(), image.deviceIndependentSize()), image);
        room -= image.deviceIndependentSize().width() - 1.0;
    }

    ZVBrowserItem *item = browserItemOf(cell);
    const QRectF iconRect = iconRectForTabCell(cell);
    // The icon is left out while its item is processing, because indicatorRectForTabCell gives the
    // busy indicator the same place.
    if (cell.hasIcon && !(item && item->isProcessing())) {
        const QImage icon = item ? item->icon() : QImage();
        if (!icon.isNull()) {
            const QSizeF size = icon.deviceIndependentSize();
            // An icon smaller than 16 points is centred in the rectangle: one 12 points wide moves
            // right by 2. A larger one starts at the corner, unscaled.
            QPointF at = iconRect.topLeft();
            if (size.width() < 16.0)
                at.rx() += (16.0 - size.width()) * 0.5;
            if (size.height() < 16.0)
                at.ry() += (16.0 - size.height()) * 0.5;
            painter.drawImage(QRectF(at, size), icon);
        }
        // Outside the null test, so the title keeps its place while a tab has no icon image yet:
        // 16 + 4 = 20 points.
        titleX += iconRect.width() + 4.0;
    }
    if (!cell.indicatorHidden)
        titleX += iconRect.width() + 4.0;

    const zv::TabBarText title = attributedStringValueForTabCell(cell);
    qreal titleWidth = room - (titleX - frame.x()) - 4.0;
    const qreal titleHeight = title.size().height();
    const qreal titleY = frame.y() + (frame.height() - titleHeight) * 0.5;

    if (cell.objectCount > 0) {
        const QRectF counter = objectCounterRectForTabCell(cell);
        const qreal top = counter.y() - 1.0;
        QPainterPath capsule;
        // Traced clockwise from the top left. Each end is half of a 14-point circle: Qt's angles
        // grow counter-clockwise, so 90 starts at the top and 270 at the bottom, and -180 sweeps
        // clockwise. For a counter from 94 to 114 the top line runs from 101 to 107.
        capsule.moveTo(counter.x() + 7.0, top);
        capsule.lineTo(counter.right() - 7.0, top);
        capsule.arcTo(QRectF(counter.right() - 14.0, top, 14.0, 14.0), 90.0, -180.0);
        capsule.lineTo(counter.x() + 7.0, top + 14.0);
        capsule.arcTo(QRectF(counter.x(), top, 14.0, 14.0), 270.0, -180.0);
        capsule.closeSubpath();
        QColor fill;
        fill.setRgbF(0.3, 0.3, 0.3, 0.6);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule, fill);
        painter.restore();
        const zv::TabBarText count = attributedObjectCountValueForTabCell(cell);
        const QSizeF size = count.size();
        const QPointF at(counter.x() + (counter.width() - size.width()) * 0.5 + 0.25,
                         top + (counter.height() - size.height()) * 0.5 + 0.5);
        // Left alignment makes the text start at the computed point, so the extra point of width
        // gives slack on the right without shifting the digits.
        zv::TabBarText drawn = count;
        drawn.alignment = Qt::AlignLeft;
        drawn.draw(painter, QRectF(at, size + QSizeF(1.0, 0.0)));
        // The title gives up the counter's width and a 4-point gap: with a 20-point counter, 100
        // becomes 76.
        titleWidth -= counter.width() + 4.0;
    }

    title.draw(painter, QRectF(titleX, titleY, titleWidth, titleHeight));
}

void ZVBrowserTabStyle::drawTabBar(QPainter &painter, const zv::TabBar &bar, const QRectF &rect)
{
    // Held in a QPointer, so tabBar() answers null once this bar is destroyed.
    _tabBar = &bar;
    if (!bar.tabView()) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(11);
        painter.save();
        painter.setFont(font);
        painter.drawText(rect.adjusted(0.0, 4.0, 0.0, 0.0), Qt::AlignCenter,
                         QString::fromLatin1(bar.metaObject()->className()));
        painter.restore();
        return;
    }
    for (const zv::TabBarCell *cell : bar.cells()) {
        // Outside an animation, only cells that touch the rectangle to be painted and are not in
        // the overflow menu are drawn; during one, every cell is drawn whatever its frame.
        if (bar.isAnimating() || (!cell->isInOverflowMenu && cell->frame.intersects(rect)))
            drawTabCell(painter, *cell, bar);
    }
}
