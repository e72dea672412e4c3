#include "ZVArtistRemixerCell.h"

#include "ZVPerformerCell.h"
#include "ZVTextCell.h"
#include "ZVTheme.h"

#include "ZVItem.h"

namespace {
const QString kArtist = QStringLiteral("Artist");
const QString kRemixer = QStringLiteral("Remixer");
} // namespace

ZVStyledText ZVArtistRemixerCell::artistText(const QModelIndex &index, bool highlighted,
                                             bool hovered) const
{
    const ZVItemPtr item = zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole));
    if (!item)
        return ZVStyledText();
    const ZVTheme &theme = ZVTheme::theme();
    return ZVPerformerCell::attributedStringForPerformers(
        *item, kArtist, theme.primaryTextFont(), theme.tablePrimaryTextColour(), hovered,
        highlighted, _highlightOfInterestItems);
}

ZVStyledText ZVArtistRemixerCell::remixerText(const QModelIndex &index, bool highlighted,
                                              bool hovered) const
{
    const ZVItemPtr item = zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole));
    if (!item)
        return ZVStyledText();
    const ZVTheme &theme = ZVTheme::theme();
    return ZVPerformerCell::attributedStringForPerformers(
        *item, kRemixer, theme.secondaryTextFont(), theme.tableSecondaryTextColour(), hovered,
        highlighted, _highlightOfInterestItems);
}

void ZVArtistRemixerCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const bool highlighted = isHighlighted(option, index);
    const int part = hoveredPart(option, index);
    const ZVStyledText artists = artistText(index, highlighted, part == 0);
    const ZVStyledText remixers = remixerText(index, highlighted, part == 1);
    const QRectF frame = option.rect;
    artists.draw(*painter, ZVTextCell::primaryRect(frame, artists.size()));
    remixers.draw(*painter, ZVTextCell::secondaryRect(frame, remixers.size()));
}

QList<ZVCellLink> ZVArtistRemixerCell::links(const ZVTableView *, const QModelIndex &index,
                                             const QRectF &frame) const
{
    QList<ZVCellLink> links;
    const ZVStyledText artists = artistText(index, false, false);
    if (!artists.isEmpty())
        links.append({0, ZVTextCell::primaryRect(frame, artists.size()),
                      ZVTextCell::primaryTrackingRect(frame, artists.size()), true});
    const ZVStyledText remixers = remixerText(index, false, false);
    if (!remixers.isEmpty())
        links.append({1, ZVTextCell::secondaryRect(frame, remixers.size()),
                      ZVTextCell::secondaryTrackingRect(frame, remixers.size()), true});
    return links;
}

void ZVArtistRemixerCell::linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                                      const QPoint &globalPosition) const
{
    ZVPerformerCell::showPerformersForRef(zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole)),
                                          part == 0 ? kArtist : kRemixer, table, globalPosition);
}
