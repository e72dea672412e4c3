/*
 * Builds the text of a label link by taking the record label from the display role, with the base
 * cell's own text as the fallback.
 */
#include "ZVLabelCell.h"

#include "ZVModelTexts.h"
#include "ZVTheme.h"

#include "ZVLabel.h"

ZVStyledText ZVLabelCell::attributedStringValue(const QStyleOptionViewItem &option,
                                                const QModelIndex &index, bool hovered) const
{
    const ZVLabelPtr label = zv::archivableCast<ZVLabel>(index.data(Qt::DisplayRole));
    if (!label || !_highlightOfInterestItems)
        return ZVHyperlinkTextCell::attributedStringValue(option, index, hovered);
    const bool highlighted = isHighlighted(option, index);
    // The highlighted flag goes along with the colour because it keeps the of-interest colour off
    // a highlighted row.
    return ZVModelTexts::highlightedLabelString(*label, textColour(highlighted),
                                                ZVTheme::theme().primaryTextFont(),
                                                hovered && trackText(), highlighted);
}
