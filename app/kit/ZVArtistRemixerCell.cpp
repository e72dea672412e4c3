/*
 * Draws an item's artists and remixers as two lines and makes each a link. A part number, 0 for
 * the upper line and 1 for the lower, ties the methods together: painting, link areas and
 * accessible text build their lines from it, and a click turns it back into a role. The item is
 * read from the index on each call, so the cell keeps no copy of it.
 */
#include "ZVArtistRemixerCell.h"

#include "ZVPerformerCell.h"
#include "ZVTextCell.h"
#include "ZVTheme.h"

#include "ZVItem.h"

namespace {

// The role each link part shows: artists on the upper line, remixers on the lower.
QString roleOfPart(int part)
{
    return part == 0 ? QStringLiteral("Artist") : QStringLiteral("Remixer");
}

} // namespace

// The part picks role, font and colour together. Without an item the text is empty, which gives
// the cell no links and no accessible text.
ZVStyledText ZVArtistRemixerCell::lineText(const QModelIndex &index, int part, bool highlighted,
                                           bool hovered) const
{
    const ZVItemPtr item = zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole));
    if (!item)
        return ZVStyledText();
    const ZVTheme &theme = ZVTheme::theme();
    const bool upper = part == 0;
    return ZVPerformerCell::attributedStringForPerformers(
        *item, roleOfPart(part), upper ? theme.primaryTextFont() : theme.secondaryTextFont(),
        upper ? theme.tablePrimaryTextColour() : theme.tableSecondaryTextColour(), hovered,
        highlighted, _highlightOfInterestItems);
}

void ZVArtistRemixerCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const bool highlighted = isHighlighted(option, index);
    const int part = hoveredPart(option, index);
    // Only the line whose part is hovered gets the hovered look, so the two lines are built
    // separately.
    const ZVStyledText artists = lineText(index, 0, highlighted, part == 0);
    const ZVStyledText remixers = lineText(index, 1, highlighted, part == 1);
    const QRectF frame = option.rect;
    artists.draw(*painter, ZVTextCell::primaryRect(frame, artists.size()));
    remixers.draw(*painter, ZVTextCell::secondaryRect(frame, remixers.size()));
}

QList<ZVCellLink> ZVArtistRemixerCell::links(const ZVTableView *, const QModelIndex &index,
                                             const QRectF &frame) const
{
    // An empty line adds no link, but the part numbers stay fixed: an item with remixers only
    // yields a single link with part 1, which a click still resolves to "Remixer". Part numbers
    // are therefore not positions in this list.
    QList<ZVCellLink> links;
    const ZVStyledText artists = lineText(index, 0, false, false);
    if (!artists.isEmpty())
        links.append({0, ZVTextCell::primaryRect(frame, artists.size()),
                      ZVTextCell::primaryTrackingRect(frame, artists.size()), true});
    const ZVStyledText remixers = lineText(index, 1, false, false);
    if (!remixers.isEmpty())
        links.append({1, ZVTextCell::secondaryRect(frame, remixers.size()),
                      ZVTextCell::secondaryTrackingRect(frame, remixers.size()), true});
    return links;
}

void ZVArtistRemixerCell::linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                                      const QPoint &globalPosition) const
{
    ZVPerformerCell::showPerformersForRef(zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole)),
                                          roleOfPart(part), table, globalPosition);
}

QString ZVArtistRemixerCell::accessibleText(const QModelIndex &index) const
{
    QStringList lines;
    for (int part = 0; part < 2; ++part) {
        // Plain text only is wanted here, so the highlight and hover flags are off.
        const QString line = lineText(index, part, false, false).text();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QStringLiteral(", "));
}
