/*
 * Formats an item's release date and price as the two lines of a cell. The base class asks for
 * each line by index, and a row without an item gives empty text for both. Only the second line
 * gets a style of its own here, built on the same secondaryText.
 */
#include "ZVTrackPriceReleasedCell.h"

#include "ZVFormatting.h"
#include "ZVModelTexts.h"
#include "ZVTheme.h"

#include "ZVItem.h"

#include <QLocale>

ZVTrackPriceReleasedCell::ZVTrackPriceReleasedCell(QObject *parent)
    : ZVTextCell(parent)
{
    setTrackPrimaryText(false);
    setTrackSecondaryText(false);
}

QString ZVTrackPriceReleasedCell::primaryText(const QModelIndex &index) const
{
    const auto item = itemOf(index);
    if (!item || !item->dateReleased().isValid())
        return QString();
    // The day is taken after the change to local time: 23:00 UTC shows as the next day at UTC+2.
    return QLocale().toString(item->dateReleased().toLocalTime().date(), QLocale::ShortFormat);
}

QString ZVTrackPriceReleasedCell::secondaryText(const QModelIndex &index) const
{
    const auto item = itemOf(index);
    if (!item)
        return QString();
    return zvPriceValue(item->price());
}

ZVStyledText ZVTrackPriceReleasedCell::attributedSecondaryText(const QModelIndex &index,
                                                               bool highlighted,
                                                               bool hovered) const
{
    const ZVTheme &theme = ZVTheme::theme();
    ZVStyledText text;
    // The last argument stays false, even while hovered, until tracking of this line is switched
    // on again after the constructor.
    text.append(secondaryText(index), ZVModelTexts::boldSystemFont(11),
                highlighted ? theme.tableHighlightedTextColour() : theme.tablePrimaryTextColour(),
                hovered && trackSecondaryText());
    return text;
}
