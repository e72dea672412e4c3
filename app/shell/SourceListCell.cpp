/*
 * Lays out and paints a source-list row from the outside in: paint() takes the icon off the left
 * of the frame and the spinner or badge off the right, and the title gets what is left. The static
 * geometry functions work on a given frame, so the same places can be found without painting.
 * Editing uses the frame the view gives for the cell, cut by editorFrame(). The item behind a row
 * comes from the model as a bare pointer.
 */
#include "SourceListCell.h"

#include "SourceItem.h"
#include "SourceListBadge.h"
#include "SourceListModel.h"
#include "SourceListView.h"

#include "ZVProgressIndicator.h"
#include "ZVTheme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int kIconLeftMargin = 3;
constexpr int kIconSpacing = 5;
constexpr int kEditorIconSlice = 10;
constexpr int kTitleInset = 5;
// The spinner's 16 points and 3 points of space to its right.
constexpr int kSpinnerSlice = 19;
constexpr int kSpinnerSide = 16;

// The model passes the item as an untyped pointer in a variant. An invalid index gives an empty
// variant and so nullptr, which callers must test.
SourceItem *itemOf(const QModelIndex &index)
{
    return static_cast<SourceItem *>(index.data(SourceListModel::SourceItemRole).value<void *>());
}

// Size in points: an image 32 pixels wide with a device pixel ratio of 2 counts as 16.
QSizeF pointSize(const QImage &image)
{
    return image.deviceIndependentSize();
}

} // namespace

SourceListCell::SourceListCell(SourceListView *view)
    : QStyledItemDelegate(view)
    , _view(view)
{}

QFont SourceListCell::titleFont(bool groupItem)
{
    QFont font = QGuiApplication::font();
    // Setting pixels replaces whatever size the system font came with.
    font.setPixelSize(11);
    font.setBold(groupItem);
    return font;
}

QFont SourceListCell::counterFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(10);
    font.setBold(true);
    return font;
}

QString SourceListCell::counterText(double value)
{
    return SourceListBadge::text(value);
}

// In a frame at 0, 0 of 200 by 20, a text 10 points wide gives a badge 22 wide at x = 200 - 22 - 5
// = 173 and y = 3 + 1 = 4. The added point makes up for the one by which SourceListBadge::draw()
// moves the capsule up.
QRectF SourceListCell::counterRectForFrame(const QRectF &frame, qreal textWidth)
{
    const qreal width = SourceListBadge::width(textWidth);
    return QRectF(frame.x() + frame.width() - width - 5,
                  frame.y() + qCeil((frame.height() - SourceListBadge::kHeight) / 2) + 1, width,
                  SourceListBadge::kHeight);
}

QRect SourceListCell::editorFrame(const QRect &cellFrame, const SourceItem &item)
{
    const QImage image = item.image();
    if (image.isNull())
        return cellFrame;
    // A 16-point icon moves the left edge by 26 points; the right edge stays.
    const int slice = qCeil(pointSize(image).width()) + kEditorIconSlice;
    return cellFrame.adjusted(slice, 0, 0, 0);
}

QRectF SourceListCell::imageRectForBounds(const QRectF &bounds, const SourceItem *item)
{
    if (!item || item->image().isNull())
        return {};
    const QSizeF size = pointSize(item->image());
    // This has to agree with where paint() puts the icon: one 16 points high in a 20-point row
    // starts 2 points down.
    return QRectF(bounds.x() + 3, bounds.y() + qCeil((bounds.height() - size.height()) / 2),
                  size.width(), size.height());
}

bool SourceListCell::isInIconSlice(const QRect &cellFrame, const SourceItem &item,
                                   const QPoint &point)
{
    const QRect editor = editorFrame(cellFrame, item);
    // An editor frame equal to the cell frame means there is no icon, and so no slice. Only x is
    // compared; that the point is in the row vertically is for the caller to know.
    return editor != cellFrame && point.x() >= cellFrame.x() && point.x() < editor.x();
}

void SourceListCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    SourceItem *item = itemOf(index);
    if (!item || !_view)
        return;
    const bool highlighted = _view->isRowHighlighted(index);
    // This rectangle shrinks as parts are drawn, so the order of the steps below decides the
    // layout.
    QRectF frame = _view->frameOfCell(index, option.rect);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Icon, 3 points from the left, centred vertically.
    const QImage image = item->image();
    if (!image.isNull()) {
        const QSizeF size = pointSize(image);
        const qreal y = frame.y() + qCeil((frame.height() - size.height()) / 2);
        painter->drawImage(QRectF(QPointF(frame.x() + kIconLeftMargin, y), size), image);
        // Moving the left edge keeps the right one. With a 16-point icon the frame now starts 21
        // points in, and the title 26.
        frame.setLeft(frame.left() + size.width() + kIconSpacing);
    }

    // Badge or spinner at the right.
    if (item->statusType() == SourceItem::kStatusBusy) {
        // Busy comes first: a busy item shows its spinner even when it also has a count.
        ZVProgressIndicator *indicator = item->progressIndicator();
        QWidget *viewport = _view->viewport();
        // True only until the spinner sits in this viewport, so later paints neither reparent nor
        // restart it.
        if (indicator->parentWidget() != viewport) {
            indicator->setParent(viewport);
            // setParent() hides a widget, so it has to be shown again.
            indicator->show();
            // Starting is put off until painting is over. With the indicator as context object,
            // the call is dropped if the indicator is destroyed first.
            QTimer::singleShot(0, indicator, &ZVProgressIndicator::startAnimation);
        }
        // A frame ending at 200 puts the spinner at x = 181, and 2 points down it is centred in a
        // 20-point row.
        const QRect spinner(qRound(frame.right() - kSpinnerSlice), qRound(frame.y()) + 2,
                            kSpinnerSide, kSpinnerSide);
        if (indicator->geometry() != spinner)
            indicator->setGeometry(spinner);
        frame.setRight(frame.right() - kSpinnerSlice);
    } else if (item->statusValue() > 0) {
        const QString text = counterText(item->statusValue());
        const QRectF counter
            = counterRectForFrame(frame, QFontMetricsF(counterFont()).horizontalAdvance(text));
        drawCounter(painter, counter, text, highlighted);
        // Takes off the badge and its 5-point margin, so the title's space ends at the badge's
        // left edge.
        frame.setRight(frame.right() - counter.width() - 5);
    }

    // Title, in white.
    const QFont font = titleFont(item->isGroupItem());
    const QFontMetricsF metrics(font);
    const QRectF title(frame.x() + kTitleInset,
                       frame.y() + qCeil((frame.height() - metrics.height()) / 2),
                       frame.width() - kTitleInset, metrics.height());
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(item->name(), Qt::ElideRight, title.width()));
    painter->restore();
}

// Uses the view without a test, since paint() has already returned when there is none. The
// highlight picks the fill first; the active state then varies the text colour of a highlighted
// badge, or the fill of a plain one.
void SourceListCell::drawCounter(QPainter *painter, const QRectF &rect, const QString &text,
                                 bool highlighted) const
{
    const ZVTheme &theme = ZVTheme::theme();
    const bool active = _view->isDrawingActive();
    QColor fill;
    QColor textColour = Qt::white;
    if (highlighted) {
        fill = theme.sourceListBadgeHighlightedBackgroundColour();
        textColour = active ? QColor(12, 12, 12) : QColor(45, 45, 45);
    } else {
        fill = active ? theme.sourceListBadgeActiveBackgroundColour()
                      : theme.sourceListBadgeInactiveBackgroundColour();
    }
    SourceListBadge::draw(painter, rect, text, counterFont(), fill, textColour);
}

QSize SourceListCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the width of the standard hint is kept; a fixed height makes rows equal whatever their
    // icon or font.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}

QWidget *SourceListCell::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &) const
{
    // The base delegate fills the line edit from the model's edit role and writes it back, so no
    // data is handled here.
    auto *editor = new QLineEdit(parent);
    editor->setFont(titleFont(false));
    editor->setFrame(false);
    // The caret takes the text colour: the theme's insertion-point colour on the list's own
    // background, as the window's field editor shows it for the source list.
    const ZVTheme &theme = ZVTheme::theme();
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, theme.textInsertionPointColour());
    palette.setColor(QPalette::Base, theme.sourceListActiveBackgroundColour().darker(140));
    editor->setPalette(palette);
    return editor;
}

void SourceListCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    SourceItem *item = itemOf(index);
    if (!item || !_view) {
        // Without an item there is no icon to keep clear of, so the editor covers the whole cell.
        editor->setGeometry(option.rect);
        return;
    }
    editor->setGeometry(editorFrame(_view->frameOfCell(index, option.rect).toRect(), *item));
}
