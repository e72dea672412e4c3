#pragma once

#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>

class SourceItem;
class SourceListView;

// Draws the rows of the source list: the item's icon, a rounded count badge or a
// spinner at the right, and the title; places the in-place editor right of the icon.
//
// A busy item's spinner (its progressIndicator) is put into the list's viewport the
// first time its row is drawn and starts turning at the next turn of the event loop; the
// item takes it out again when it becomes idle.
class SourceListCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SourceListCell(SourceListView *view);

    // Row height in points.
    static constexpr int kRowHeight = 20;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The title fonts: bold for group rows.
    static QFont titleFont(bool groupItem);
    // The badge text: the value rounded, with thousands separators ("1,234" in English).
    static QString counterText(double value);
    static QFont counterFont();
    // The badge rectangle in a cell frame for a text of the given width: at least 22
    // points wide, 14 high, 5 points from the right edge, centred vertically.
    static QRectF counterRectForFrame(const QRectF &frame, qreal textWidth);
    // The editor's frame: the cell frame without the icon and 10 points beside it.
    static QRect editorFrame(const QRect &cellFrame, const SourceItem &item);
    // Where the item's icon is drawn in the bounds: its own size, 3 points from the left
    // edge, centred vertically; empty without an item or an icon.
    static QRectF imageRectForBounds(const QRectF &bounds, const SourceItem *item);
    // Whether a point of the cell frame lies on the icon's slice (the icon and 10 points
    // beside it), where a double click never starts editing.
    static bool isInIconSlice(const QRect &cellFrame, const SourceItem &item, const QPoint &point);

private:
    void drawCounter(QPainter *painter, const QRectF &rect, const QString &text,
                     bool highlighted) const;

    QPointer<SourceListView> _view;
};
