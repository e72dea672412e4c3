#pragma once

#include "ZVStyledText.h"

#include "ZVModelTypes.h"

#include <QColor>
#include <QFont>
#include <QString>

// The link texts of store items in tables and link cells: performer names of an item and a
// label's name, truncated at the tail and wholly underlined while the mouse is over them.
// The highlighted forms draw the names of performers or labels of interest (relevance 2)
// in the theme's of-interest colour while "ofInterestHighlightMatches" is set and the row is
// not selected; separators always take the given colour. Main thread only (relevance may
// read the local store).
namespace ZVModelTexts {

// The item's performers of the role ("All", "Artist", "Remixer"), joined with ", " and
// " and " before the last name.
ZVStyledText performerString(const ZVItem &item, const QString &ref, const QFont &font,
                             const QColor &colour, bool mouseOver, bool selected);
ZVStyledText performerString(const ZVItem &item, const QString &ref, qreal fontSize,
                             const QColor &colour, bool mouseOver, bool selected);
ZVStyledText highlightedPerformerString(const ZVItem &item, const QString &ref,
                                        const QFont &font, const QColor &colour, bool mouseOver,
                                        bool selected);
ZVStyledText highlightedPerformerString(const ZVItem &item, const QString &ref, qreal fontSize,
                                        const QColor &colour, bool mouseOver, bool selected);

ZVStyledText labelString(const ZVLabel &label, const QColor &colour, qreal fontSize,
                         bool mouseOver, bool selected);
ZVStyledText highlightedLabelString(const ZVLabel &label, const QColor &colour,
                                    const QFont &font, bool mouseOver, bool selected);
ZVStyledText highlightedLabelString(const ZVLabel &label, const QColor &colour, qreal fontSize,
                                    bool mouseOver, bool selected);

// The bold system font of a size in points (device-independent pixels).
QFont boldSystemFont(qreal size);
// "A", "A and B", "A, B and C".
QString joinedNames(const QStringList &names);

} // namespace ZVModelTexts
