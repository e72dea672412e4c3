/*
 * Paints the row backgrounds of a tree and leaves the contents to QTreeView. paintEvent() lays the
 * stripes over the viewport, then the base class calls drawRow() for the rows it paints, which
 * adds the group image and the selection fill before the cells. applyPalette() makes Qt's
 * selection colour transparent so that it does not cover these layers. The stripe and selection
 * colours are read while painting, so a change of focus or window activation needs only a repaint.
 */
#include "ZVOutlineView.h"

#include "ImageNamed.h"
#include "ZVScroller.h"
#include "ZVTheme.h"

#include "ui/Drawing.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>

ZVOutlineView::ZVOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    ZVScroller::install(this);
    // Qt's own stripes and selection fill stay off: the rows are painted here.
    QTreeView::setAlternatingRowColors(false);
    applyPalette();
    awakeFromNib();
}

ZVOutlineView::~ZVOutlineView()
{
    // The registered lambda holds this, so it has to be removed before the view is gone.
    zv::NotificationCenter::defaultCenter().removeObserver(_themeObserver);
}

void ZVOutlineView::awakeFromNib()
{
    // The constructor has already registered the view, so a later call must not add a second
    // observer and overwrite the token that the destructor needs for the first.
    if (_themeObserver)
        return;
    _themeObserver = zv::NotificationCenter::defaultCenter().addObserver(
        ZVThemeDidChangeNotification, nullptr, this,
        [this](const zv::Notification &) { themeDidChange(); });
}

void ZVOutlineView::themeDidChange()
{
    // The palette holds copies of the theme's colours and must be refilled before the repaint,
    // unlike the stripes, which ask the theme each time.
    applyPalette();
    viewport()->update();
}

void ZVOutlineView::applyPalette()
{
    const ZVTheme &theme = ZVTheme::theme();
    QPalette palette = this->palette();
    const QColor base = theme.tableRowBackgroundColours().value(0);
    // Active and inactive get the same colours, so the text does not change when the window loses
    // activation; the disabled group is left as it was.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, theme.tableHighlightedTextColour());
        palette.setColor(group, QPalette::Text, theme.tablePrimaryTextColour());
    }
    setPalette(palette);
}

void ZVOutlineView::setUsesAlternatingRowBackgroundColours(bool uses)
{
    // The flag is the view's own, as Qt's alternatingRowColors property stays off.
    _alternating = uses;
    viewport()->update();
}

bool ZVOutlineView::isGroupRow(const QModelIndex &index)
{
    // The type decides, not the content, so an empty string still marks a group row and a row
    // without a represented object is an ordinary one.
    return index.data(RepresentedObjectRole).typeId() == QMetaType::QString;
}

QColor ZVOutlineView::selectionColour() const
{
    const ZVTheme &theme = ZVTheme::theme();
    const bool focused = window()->isActiveWindow() && hasFocus();
    return focused ? theme.tableSelectionActiveColour() : theme.tableSelectionInactiveColour();
}

QImage ZVOutlineView::groupImage()
{
    // The image is loaded on first use and shared by all views; returning a QImage by value copies
    // no pixels.
    static const QImage image = zvImageNamed(QStringLiteral("outlineview_group_bg.png"));
    return image;
}

void ZVOutlineView::paintEvent(QPaintEvent *event)
{
    // Stripes go on below the last row too.
    if (_alternating) {
        // Its own painter, finished before the tree's.
        QPainter painter(viewport());
        const QList<QColor> colours = ZVTheme::theme().tableRowBackgroundColours();
        // Without rows the stripes take the height a row of text would have.
        const QModelIndex first = model() ? model()->index(0, 0) : QModelIndex();
        // Each stripe takes the first row's height, so stripes and rows line up when the rows
        // share one height. The minimum of 1 keeps the loop below moving; a height of zero would
        // never reach the bottom.
        const int rowHeight
            = first.isValid() ? std::max(1, indexRowSizeHint(first)) : fontMetrics().height() + 4;
        int y = 0;
        int row = 0;
        const QModelIndex top = indexAt(QPoint(0, 0));
        if (top.isValid()) {
            const QRect first = visualRect(top);
            y = first.top();
            // The visual number of the top row: count the rows above it.
            for (QModelIndex above = indexAbove(top); above.isValid(); above = indexAbove(above))
                ++row;
        }
        // Counting from the real row number keeps a colour with its row while scrolling. With rows
        // 20 high scrolled down by 50, the top row is number 2 at y -10, so the stripes start
        // there with colour 0 and go on at y 10 with colour 1.
        for (; y < viewport()->height(); y += rowHeight, ++row)
            painter.fillRect(QRect(0, y, viewport()->width(), rowHeight), colours.value(row % 2));
    }
    QTreeView::paintEvent(event);
}

void ZVOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // Over the stripes that paintEvent laid down.
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    if (isGroupRow(index)) {
        const QImage image = groupImage();
        zv::drawThreePartImage(*painter, row, image, image, image, Qt::Horizontal);
    }
    // The fill comes after the group image, which would otherwise hide the selection of a group
    // row.
    if (selectionModel() && selectionModel()->isSelected(index))
        painter->fillRect(row, selectionColour());
    QTreeView::drawRow(painter, option, index);
}

// The corners are fixed offsets from the centre, whatever the box's size. Around (8, 8) the open
// triangle is (4, 6), (12, 6), (8, 11) and the closed one (6, 4), (6, 12), (11, 8).
void ZVOutlineView::drawDisclosureTriangle(QPainter &painter, const QRectF &box, bool expanded)
{
    const QPointF centre = box.center();
    QPolygonF triangle;
    if (expanded)
        triangle << QPointF(centre.x() - 4, centre.y() - 2)
                 << QPointF(centre.x() + 4, centre.y() - 2) << QPointF(centre.x(), centre.y() + 3);
    else
        triangle << QPointF(centre.x() - 2, centre.y() - 4)
                 << QPointF(centre.x() - 2, centre.y() + 4) << QPointF(centre.x() + 3, centre.y());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(170, 170, 170));
    painter.drawPolygon(triangle);
    painter.restore();
}

void ZVOutlineView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    // selectionColour() depends on the focus, so the selected rows need painting again, here and
    // when the focus leaves.
    viewport()->update();
}

void ZVOutlineView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

bool ZVOutlineView::event(QEvent *event)
{
    // The selection's colour follows the window's activation.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        viewport()->update();
    return QTreeView::event(event);
}
