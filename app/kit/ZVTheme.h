#pragma once

#include "foundation/NotificationCenter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

// Posted with the theme as object (no user information) when one of the theme's settings
// changes, so that lists, outlines and controllers redraw.
inline constexpr zv::NotificationName ZVThemeDidChangeNotification{"ZVThemeDidChangeNotification"};

// The one process-wide source of the colours of the dark scheme, the table text fonts,
// the two-colour row sets that tint table rows, the of-interest highlight colour and the
// placeholder image for missing artwork.
//
// It reads "themeFontSize", "themeBoldFont" and "ofInterestHighlightColour" from the user
// defaults and watches nine keys: a change of "theme", "themeFontSize" or "themeBoldFont"
// reloads it, a change of "ofInterestHighlightColour" or "ofInterestHighlightMatches"
// empties the cached highlight colour, and every change of the nine posts
// ZVThemeDidChangeNotification.
//
// Main thread only (changes made on other threads are handed to the main thread).
class ZVTheme : public QObject
{
    Q_OBJECT

public:
    // The single theme; the first call creates it (loads it and starts watching the
    // settings).
    static ZVTheme &theme();

    // Element 0 for even rows, element 1 for odd rows.
    QList<QColor> tableRowBackgroundColours() const { return _tableRowBackgroundColours; }
    QColor tablePrimaryTextColour() const { return _tablePrimaryTextColour; }
    QColor tableSecondaryTextColour() const { return _tableSecondaryTextColour; }
    QColor tableHighlightedTextColour() const { return _tableHighlightedTextColour; }
    QColor tableSelectionActiveColour() const { return _tableSelectionActiveColour; }
    QColor tableSelectionInactiveColour() const { return _tableSelectionInactiveColour; }
    QColor sourceListActiveBackgroundColour() const { return _sourceListActiveBackgroundColour; }
    QColor sourceListInactiveBackgroundColour() const
    {
        return _sourceListInactiveBackgroundColour;
    }
    QColor sourceListBadgeActiveBackgroundColour() const
    {
        return _sourceListBadgeActiveBackgroundColour;
    }
    QColor sourceListBadgeInactiveBackgroundColour() const
    {
        return _sourceListBadgeInactiveBackgroundColour;
    }
    QColor sourceListBadgeHighlightedBackgroundColour() const
    {
        return _sourceListBadgeHighlightedBackgroundColour;
    }
    QColor progressIndicatorColour() const { return _progressIndicatorColour; }
    QColor textInsertionPointColour() const { return _textInsertionPointColour; }
    // The image "image_place_holder_white_small", drawn on first use.
    QImage smallPlaceHolderImage() const;

    // Sizes of the first and second text line of table cells, in points (device-independent
    // pixels, as the fonts take them); 0 means the system's standard size.
    float primaryTextFontSize() const { return _primaryTextFontSize; }
    float secondaryTextFontSize() const { return _secondaryTextFontSize; }
    // The system font (bold while "themeBoldFont" is set, read at every call) of the
    // primary or secondary size.
    QFont primaryTextFont() const;
    QFont secondaryTextFont() const;

    // The row colours of a tint set: 1 green, 2 purple, 3 orange, 4 red, 5 blue; 0 and
    // every other number give the plain tableRowBackgroundColours().
    QList<QColor> coloursForSet(unsigned int set) const;

    // The colour that marks artists, labels and genres of interest, read from
    // "ofInterestHighlightColour" on first use and cached; invalid when nothing is stored.
    QColor ofInterestHighlightColour();

    // The stored form of a colour under "ofInterestHighlightColour" (a versioned
    // QDataStream of the colour), and back; an invalid colour for data that holds none.
    static QByteArray dataForColour(const QColor &colour);
    static QColor colourFromData(const QByteArray &data);

    static QColor defaultOfInterestHighlightColour() { return QColor(222, 255, 41); }

private:
    ZVTheme();
    void load();
    void settingDidChange(const QString &key);

    QList<QColor> _tableRowBackgroundColours;
    QColor _tablePrimaryTextColour;
    QColor _tableSecondaryTextColour;
    QColor _tableHighlightedTextColour;
    QColor _tableSelectionActiveColour;
    QColor _tableSelectionInactiveColour;
    float _primaryTextFontSize = 0;
    float _secondaryTextFontSize = 0;
    QColor _sourceListActiveBackgroundColour;
    QColor _sourceListInactiveBackgroundColour;
    QColor _sourceListBadgeActiveBackgroundColour;
    QColor _sourceListBadgeInactiveBackgroundColour;
    QColor _sourceListBadgeHighlightedBackgroundColour;
    QColor _progressIndicatorColour;
    QColor _ofInterestHighlightColour; // invalid while not cached
    QColor _textInsertionPointColour;
};
