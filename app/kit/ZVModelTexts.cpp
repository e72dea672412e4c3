/*
 * Turns performers and labels into styled text. The public functions are thin wrappers around two
 * private builders: the forms that take a size make a bold system font first, and the highlighted
 * forms switch on the colour choice in nameColour(). That choice depends on relevance, selection
 * and a user default at the time of the call, so a text has to be built again when one of them
 * changes.
 */
#include "ZVModelTexts.h"

#include "ZVTheme.h"

#include "ZVItem.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"

#include "foundation/UserDefaults.h"

#include <QGuiApplication>

namespace ZVModelTexts {

namespace {

// The test is for equality, so relevance values above this one keep the given colour just as lower
// ones do.
constexpr int kRelevanceOfInterest = 2;

// The colour of a name of interest, or the given colour.
QColor nameColour(int relevance, const QColor &colour, bool selected)
{
    // A selected row keeps the given colour whatever the relevance. The user default comes last,
    // so it is looked up only for a name that would otherwise be highlighted.
    if (selected || relevance != kRelevanceOfInterest
        || !zv::UserDefaults::standard().boolForKey(QStringLiteral("ofInterestHighlightMatches")))
        return colour;
    const QColor highlight = ZVTheme::theme().ofInterestHighlightColour();
    return highlight.isValid() ? highlight : ZVTheme::defaultOfInterestHighlightColour();
}

// The separator goes in before each name but the first. With A, B and C, index 1 adds a comma and
// B, and index 2, the last, adds " and " and C. With two names index 1 is already the last, which
// gives "A and B". An empty list gives an empty text.
ZVStyledText performers(const ZVItem &item, const QString &ref, const QFont &font,
                        const QColor &colour, bool mouseOver, bool selected, bool highlight)
{
    const QList<ZVPerformerPtr> list = item.performersForRef(ref);
    ZVStyledText text;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text.append(i == list.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", "),
                        font, colour, mouseOver);
        const ZVPerformerPtr &performer = list.at(i);
        const QString name = performer ? performer->name() : QString();
        // Only the name can take the of-interest colour, and a null performer has no relevance to
        // ask for, so it stays with the given colour.
        const QColor shown = highlight && performer
                                 ? nameColour(performer->relevance(), colour, selected)
                                 : colour;
        text.append(name, font, shown, mouseOver);
    }
    return text;
}

ZVStyledText label(const ZVLabel &label, const QColor &colour, const QFont &font,
                   bool mouseOver, bool selected, bool highlight)
{
    ZVStyledText text;
    text.append(label.name(), font,
                highlight ? nameColour(label.relevance(), colour, selected) : colour, mouseOver);
    return text;
}

} // namespace

QFont boldSystemFont(qreal size)
{
    // Points are device-independent pixels here, as the theme's fonts take them.
    QFont font = QGuiApplication::font();
    // Pixel sizes are whole numbers, so 11.5 becomes 12. A size of zero or less keeps the
    // application font's own size.
    if (size > 0)
        font.setPixelSize(qRound(size));
    font.setBold(true);
    return font;
}

QString joinedNames(const QStringList &names)
{
    // value(0) gives an empty string for an empty list, where first() needs at least one element.
    if (names.size() <= 1)
        return names.value(0);
    // For A, B and C, mid(0, 2) joins to "A, B" and the last name follows " and ".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + names.last();
}

// In the plain forms the selected flag changes nothing, because only nameColour() looks at it.
ZVStyledText performerString(const ZVItem &item, const QString &ref, const QFont &font,
                             const QColor &colour, bool mouseOver, bool selected)
{
    return performers(item, ref, font, colour, mouseOver, selected, false);
}

ZVStyledText performerString(const ZVItem &item, const QString &ref, qreal fontSize,
                             const QColor &colour, bool mouseOver, bool selected)
{
    return performers(item, ref, boldSystemFont(fontSize), colour, mouseOver, selected, false);
}

ZVStyledText highlightedPerformerString(const ZVItem &item, const QString &ref,
                                        const QFont &font, const QColor &colour, bool mouseOver,
                                        bool selected)
{
    return performers(item, ref, font, colour, mouseOver, selected, true);
}

ZVStyledText highlightedPerformerString(const ZVItem &item, const QString &ref, qreal fontSize,
                                        const QColor &colour, bool mouseOver, bool selected)
{
    return performers(item, ref, boldSystemFont(fontSize), colour, mouseOver, selected, true);
}

ZVStyledText labelString(const ZVLabel &record, const QColor &colour, qreal fontSize,
                         bool mouseOver, bool selected)
{
    return label(record, colour, boldSystemFont(fontSize), mouseOver, selected, false);
}

ZVStyledText highlightedLabelString(const ZVLabel &record, const QColor &colour,
                                    const QFont &font, bool mouseOver, bool selected)
{
    return label(record, colour, font, mouseOver, selected, true);
}

ZVStyledText highlightedLabelString(const ZVLabel &record, const QColor &colour, qreal fontSize,
                                    bool mouseOver, bool selected)
{
    return label(record, colour, boldSystemFont(fontSize), mouseOver, selected, true);
}

} // namespace ZVModelTexts
