#pragma once

#include "ZVStyledText.h"
#include "ZVTableCell.h"

#include "ZVModelTypes.h"

class QMenu;
class QWidget;
class ZVItem;

// The item's performers of one role ("All", "Artist" or "Remixer") on one line, as a link
// (while trackText is on). A click opens the performer's page when the line names one, and
// pops up a "Performers" menu of all the item's performers when it names several. Names of
// performers of interest come out in the of-interest colour while highlightOfInterestItems
// is on. The item is the cell's value.
class ZVPerformerCell : public ZVTableCell
{
    Q_OBJECT

public:
    explicit ZVPerformerCell(const QString &ref = QStringLiteral("All"), QObject *parent = nullptr);

    QString ref() const { return _ref; }
    void setRef(const QString &ref) { _ref = ref; }
    bool trackText() const { return _trackText; }
    void setTrackText(bool track) { _trackText = track; }
    bool highlightOfInterestItems() const { return _highlightOfInterestItems; }
    void setHighlightOfInterestItems(bool on) { _highlightOfInterestItems = on; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                            const QRectF &frame) const override;
    QString accessibleText(const QModelIndex &index) const override
    {
        return text(index, false, false).text();
    }
    void linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                     const QPoint &globalPosition) const override;

    // The drawing rectangle: the text's height centred in the frame, its width up to the
    // frame's.
    static QRectF textRect(const QRectF &frame, const QSizeF &textSize);

    // The line of a role, as both performer cells build it.
    static ZVStyledText attributedStringForPerformers(const ZVItem &item, const QString &ref,
                                                      const QFont &font, const QColor &colour,
                                                      bool mouseOver, bool highlighted,
                                                      bool highlightOfInterestItems);
    // Opens the one performer of the role, or pops up the "Performers" menu over the table
    // (hover tracking stops while it is open); nothing for none.
    static void showPerformersForRef(const ZVItemPtr &item, const QString &ref,
                                     ZVTableView *table, const QPoint &globalPosition);
    // The menu of every performer of the item, in the item's order; each entry opens its
    // performer. Owned by parent.
    static QMenu *performersMenu(const ZVItem &item, QWidget *parent);

private:
    ZVStyledText text(const QModelIndex &index, bool highlighted, bool hovered) const;

    QString _ref;
    bool _trackText = true;
    bool _highlightOfInterestItems = true;
};
