/*
 * Keeps one process-wide set of colours and font sizes, some fixed and some read from the user
 * defaults. The constructor loads them and then watches the keys; a change is carried to the main
 * thread, refreshes the cached values it touches and posts ZVThemeDidChangeNotification. The
 * highlight colour is cached separately: an invalid colour means it is to be read from the
 * defaults at its next use. dataForColour and colourFromData are the two ends of one stored form
 * and must change together.
 */
#include "ZVTheme.h"

#include "KitResources.h"

#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr QLatin1StringView kThemeKey{"theme"};
constexpr QLatin1StringView kThemeFontSizeKey{"themeFontSize"};
constexpr QLatin1StringView kThemeBoldFontKey{"themeBoldFont"};
constexpr QLatin1StringView kOfInterestHighlightColourKey{"ofInterestHighlightColour"};
constexpr QLatin1StringView kOfInterestHighlightMatchesKey{"ofInterestHighlightMatches"};

// The keys whose change posts the notification. Nothing is cached here for the four tableHighlight
// keys; they are watched so that receivers hear of a change.
const QStringList &watchedKeys()
{
    static const QStringList keys{kThemeKey,
                                  kThemeFontSizeKey,
                                  kThemeBoldFontKey,
                                  kOfInterestHighlightColourKey,
                                  kOfInterestHighlightMatchesKey,
                                  QStringLiteral("tableHighlightItemsOfInterest"),
                                  QStringLiteral("tableHighlightItemsInCrate"),
                                  QStringLiteral("tableHighlightItemsPurchased"),
                                  QStringLiteral("tableHighlightItemsRestrictions")};
    return keys;
}

// The tint sets 0 to 5, built once.
const QList<QList<QColor>> &rowColourSets()
{
    // The position in the list is the set number that coloursForSet takes, so reordering the
    // entries would change the tints callers get.
    static const QList<QList<QColor>> sets{
        {QColor(56, 56, 56), QColor(40, 40, 40)},   // no tint
        {QColor(85, 112, 3), QColor(61, 80, 2)},    // green
        {QColor(110, 0, 105), QColor(80, 0, 75)},   // purple
        {QColor(224, 145, 0), QColor(160, 102, 0)}, // orange
        {QColor(161, 0, 0), QColor(115, 0, 0)},     // red
        {QColor(0, 37, 112), QColor(0, 26, 80)},    // blue
    };
    return sets;
}

// Colour stream version; the stored data must stay readable by later builds.
constexpr int kColourStreamVersion = QDataStream::Qt_6_0;

// "image_place_holder_white_small", drawn once from its vector form.
QImage placeHolderImage()
{
    // Rendered on the first call. That call comes through a ZVTheme, whose constructor has already
    // run zvInitKitResources for the resource path.
    static const QImage image = [] {
        QSvgRenderer renderer(QStringLiteral(":/kit/images/image_place_holder_white_small.svg"));
        QImage result(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would show wherever the drawing is
        // transparent.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        renderer.render(&painter);
        return result;
    }();
    return image;
}

} // namespace

ZVTheme &ZVTheme::theme()
{
    // Never deleted, so the observers' captured pointer stays valid until the process ends.
    static ZVTheme *instance = new ZVTheme; // lives for the whole process
    return *instance;
}

ZVTheme::ZVTheme()
{
    zvInitKitResources();
    // Loading before the observers are added means that a default colour written by load posts no
    // notification during construction.
    load();
    auto &defaults = zv::UserDefaults::standard();
    for (const QString &key : watchedKeys()) {
        defaults.addObserver(
            key,
            [this](const QString &changedKey, const QVariant &) {
                // The fields have no lock, so a change reported on another thread is handed to the
                // main thread before they are touched.
                if (zv::isMainThread()) {
                    settingDidChange(changedKey);
                    return;
                }
                zv::runOnMainThread([this, changedKey] { settingDidChange(changedKey); }, false);
            },
            this);
    }
}

void ZVTheme::load()
{
    const QColor white(255, 255, 255);
    _tableRowBackgroundColours = rowColourSets().at(0);
    _tablePrimaryTextColour = white;
    _tableSecondaryTextColour = white;
    _tableHighlightedTextColour = white;
    _tableSelectionActiveColour = QColor(0, 0, 0);
    _tableSelectionInactiveColour = QColor(100, 100, 100);
    _progressIndicatorColour = white;

    auto &defaults = zv::UserDefaults::standard();
    // A stored 2 gives sizes 12 and 10; changing it to a number outside 0 to 3 leaves those in
    // place.
    switch (defaults.integerForKey(kThemeFontSizeKey)) {
    case 0:
        _primaryTextFontSize = 9;
        _secondaryTextFontSize = 8;
        break;
    case 1:
        _primaryTextFontSize = 11;
        _secondaryTextFontSize = 9;
        break;
    case 2:
        _primaryTextFontSize = 12;
        _secondaryTextFontSize = 10;
        break;
    case 3:
        _primaryTextFontSize = 13;
        _secondaryTextFontSize = 11;
        break;
    default:
        break; // keeps the sizes as they are
    }

    _sourceListActiveBackgroundColour = QColor(35, 35, 35);
    _sourceListInactiveBackgroundColour = QColor(45, 45, 45);
    _sourceListBadgeActiveBackgroundColour = QColor(0, 0, 0);
    _sourceListBadgeInactiveBackgroundColour = QColor(55, 55, 55);
    _sourceListBadgeHighlightedBackgroundColour = QColor(207, 207, 207);

    _ofInterestHighlightColour = QColor();
    // A colour is stored only when the key holds nothing, so a choice already made is kept.
    if (defaults.objectForKey(kOfInterestHighlightColourKey).isNull())
        defaults.setObject(dataForColour(defaultOfInterestHighlightColour()),
                           kOfInterestHighlightColourKey);

    _textInsertionPointColour = white;
}

void ZVTheme::settingDidChange(const QString &key)
{
    if (key == kThemeKey || key == kThemeFontSizeKey || key == kThemeBoldFontKey)
        load();
    else if (key == kOfInterestHighlightColourKey || key == kOfInterestHighlightMatchesKey)
        _ofInterestHighlightColour = QColor();
    // Posted after the fields are updated, so receivers that read the theme at once get the new
    // values.
    zv::NotificationCenter::defaultCenter().post(ZVThemeDidChangeNotification, this);
}

static QFont tableFont(float pointSize)
{
    QFont font = QGuiApplication::font();
    // A size of zero or less keeps the application font's own size. The number is set in pixels,
    // despite the parameter's name.
    if (pointSize > 0)
        font.setPixelSize(qRound(pointSize));
    // The bold setting is read on each call, so fonts fetched after a change follow it without a
    // cached copy.
    font.setBold(zv::UserDefaults::standard().boolForKey(kThemeBoldFontKey));
    return font;
}

QFont ZVTheme::primaryTextFont() const
{
    return tableFont(_primaryTextFontSize);
}

QFont ZVTheme::secondaryTextFont() const
{
    return tableFont(_secondaryTextFontSize);
}

QImage ZVTheme::smallPlaceHolderImage() const
{
    return placeHolderImage();
}

QList<QColor> ZVTheme::coloursForSet(unsigned int set) const
{
    // Set 0 and numbers above 5 fall back to the current row colours, which also keeps the index
    // within the list.
    if (set >= 1 && set <= 5)
        return rowColourSets().at(int(set));
    return _tableRowBackgroundColours;
}

QColor ZVTheme::ofInterestHighlightColour()
{
    // If the stored data is refused the colour stays invalid, and the next call reads the defaults
    // again.
    if (!_ofInterestHighlightColour.isValid()) {
        _ofInterestHighlightColour = colourFromData(
            zv::UserDefaults::standard().dataForKey(kOfInterestHighlightColourKey));
    }
    return _ofInterestHighlightColour;
}

QByteArray ZVTheme::dataForColour(const QColor &colour)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(kColourStreamVersion);
    // Converting to RGB first matters because a colour held as HSV, for example, would be written
    // with another model byte and refused on reading.
    stream << colour.toRgb();
    return data;
}

QColor ZVTheme::colourFromData(const QByteArray &data)
{
    // Read by hand rather than through QDataStream, which would hand back whatever colour model
    // byte the data holds: only the form dataForColour writes is a colour (the model Rgb, then
    // alpha, red, green, blue and padding as big-endian 16-bit values). Another
    // installation's archived colour object, say, is refused.
    constexpr qsizetype kStoredColourSize = 11;
    // One model byte and five 16-bit values make 1 + 5 * 2 = 11 bytes. The size is checked first,
    // so at() never reaches past the end, even for empty data.
    if (data.size() != kStoredColourSize || qint8(data.at(0)) != qint8(QColor::Rgb))
        return QColor();
    const auto component = [&data](int index) {
        // Component 1, red, is at bytes 3 and 4: an 8-bit red of 56 is stored as 0x38 0x38 and
        // read as 0x3838. The unsigned casts keep bytes above 127 from turning negative.
        return quint16((quint8(data.at(1 + 2 * index)) << 8) | quint8(data.at(2 + 2 * index)));
    };
    // Alpha is stored first but passed last, and the padding in component 4 is not read.
    return QColor::fromRgba64(component(1), component(2), component(3), component(0));
}
