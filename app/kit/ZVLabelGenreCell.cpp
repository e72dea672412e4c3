/*
 * Supplies the two lines of a genre and label cell, reading both from the item behind the index on
 * each call. The plain and the styled label line make the same null checks, so a missing item or
 * label leaves both empty.
 */
#include "ZVLabelGenreCell.h"

#include "ZVModelTexts.h"
#include "ZVTheme.h"

#include "ZVGenre.h"
#include "ZVItem.h"
#include "ZVLabel.h"

ZVLabelGenreCell::ZVLabelGenreCell(QObject *parent)
    : ZVTextCell(parent)
{
    setTrackPrimaryText(false);
}

QString ZVLabelGenreCell::primaryText(const QModelIndex &index) const
{
    const auto item = itemOf(index);
    return item && item->genre() ? item->genre()->name() : QString();
}

QString ZVLabelGenreCell::secondaryText(const QModelIndex &index) const
{
    const auto item = itemOf(index);
    return item && item->label() ? item->label()->name() : QString();
}

ZVStyledText ZVLabelGenreCell::attributedSecondaryText(const QModelIndex &index,
                                                       bool highlighted, bool hovered) const
{
    const auto item = itemOf(index);
    if (!item || !item->label())
        return ZVStyledText();
    const ZVTheme &theme = ZVTheme::theme();
    const QColor colour
        = highlighted ? theme.tableHighlightedTextColour() : theme.tablePrimaryTextColour();
    const bool mouseOver = hovered && trackSecondaryText();
    // Both branches use the bold system font at 11 pixels; they differ only in whether the label's
    // relevance may replace the colour.
    return _highlightOfInterestItems
               ? ZVModelTexts::highlightedLabelString(*item->label(), colour, 11, mouseOver,
                                                      highlighted)
               : ZVModelTexts::labelString(*item->label(), colour, 11, mouseOver, highlighted);
}
