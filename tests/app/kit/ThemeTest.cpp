/*
 * Checks the theme, the indicator dots and the named vector images against exact colours, sizes
 * and notification counts. A test writes a setting to the standard user defaults, the theme picks
 * the change up, and the test reads the result from the theme's getters or counts the change
 * notifications. Theme and defaults are shared by the whole process, so values left by one test
 * are still there in the next; several tests put a setting back for that reason. Only the first
 * test needs the theme not to exist yet.
 */
#include "ImageNamed.h"
#include "ZVIndicatorImage.h"
#include "ZVTheme.h"

#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <thread>

namespace {

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// Counts ZVThemeDidChangeNotification while it lives.
class ThemeChangeCounter
{
public:
    // The lambda keeps a pointer to this counter, so the counter has to stay at its address, as a
    // local variable does, until the destructor unregisters it.
    ThemeChangeCounter()
    {
        _token = zv::NotificationCenter::defaultCenter().addObserver(
            ZVThemeDidChangeNotification, nullptr, [this](const zv::Notification &n) {
                ++count;
                lastObject = n.object;
            });
    }
    // Without this, a change posted by a later test would call into a counter that is gone from
    // the stack.
    ~ThemeChangeCounter() { zv::NotificationCenter::defaultCenter().removeObserver(_token); }

    // A plain int without a lock, so notifications must arrive on the thread that reads it; the
    // test with the writer thread depends on that.
    int count = 0;
    // Kept only to compare addresses with the theme; it is not owned and not dereferenced.
    const void *lastObject = nullptr;

private:
    zv::ObserverToken _token;
};

} // namespace

// Runs first in this binary, before anything has made the theme.
TEST(ZVThemeTest, OutOfRangeFontSizeAtStartGivesStandardSizeText)
{
    // Has to be stored before the first call of theme(), because the test is about what a new
    // theme makes of a bad value. No earlier valid size exists to keep, so both sizes stay 0.
    defaults().setInteger(7, QStringLiteral("themeFontSize"));
    ZVTheme &theme = ZVTheme::theme();
    EXPECT_EQ(theme.primaryTextFontSize(), 0.0f);
    EXPECT_EQ(theme.secondaryTextFontSize(), 0.0f);
    // A size of 0 is not put into the font; the text gets the application font's point size.
    EXPECT_EQ(theme.primaryTextFont().pointSizeF(), QGuiApplication::font().pointSizeF());
}

TEST(ZVThemeTest, FontSizeSettingSetsBothSizesAndOutOfRangeKeepsThem)
{
    ZVTheme &theme = ZVTheme::theme();
    struct Case
    {
        int setting;
        float primary;
        float secondary;
    };
    // The order counts. Setting 2 stands just before the two bad values, so 7 and -1 must both
    // leave 12 and 10 in place. Falling back to setting 0 would give 9 and 8, and keeping the size
    // from setting 3 would give 13 and 11.
    const Case cases[]
        = {{0, 9, 8}, {1, 11, 9}, {3, 13, 11}, {2, 12, 10}, {7, 12, 10}, {-1, 12, 10}};
    for (const Case &c : cases) {
        defaults().setInteger(c.setting, QStringLiteral("themeFontSize"));
        EXPECT_EQ(theme.primaryTextFontSize(), c.primary) << c.setting;
        EXPECT_EQ(theme.secondaryTextFontSize(), c.secondary) << c.setting;
    }
    defaults().setInteger(1, QStringLiteral("themeFontSize"));
    // The sizes are pixels, not points: a QFont set in points reports a pixel size of -1 here.
    EXPECT_EQ(theme.primaryTextFont().pixelSize(), 11);
    EXPECT_EQ(theme.secondaryTextFont().pixelSize(), 9);
}

TEST(ZVThemeTest, BoldSettingIsReadAtEveryFontRequestAndPostsTheChange)
{
    ZVTheme &theme = ZVTheme::theme();
    // Starts from a known false, so that the write of true below is a real change whatever was
    // stored before.
    defaults().setBool(false, QStringLiteral("themeBoldFont"));
    EXPECT_FALSE(theme.primaryTextFont().bold());

    // Made after the first write, so the count holds only the change to true.
    ThemeChangeCounter counter;
    defaults().setBool(true, QStringLiteral("themeBoldFont"));
    EXPECT_TRUE(theme.primaryTextFont().bold());
    EXPECT_TRUE(theme.secondaryTextFont().bold());
    EXPECT_EQ(counter.count, 1);
    // The notification's object is the theme itself, not the defaults that were written.
    EXPECT_EQ(counter.lastObject, &theme);
    // Put back so that later tests do not get bold fonts.
    defaults().setBool(false, QStringLiteral("themeBoldFont"));
}

TEST(ZVThemeTest, RowTintKeysPostTheChangeWithoutChangingTheTheme)
{
    ZVTheme &theme = ZVTheme::theme();
    // A copy taken before the writes, to show that the keys only announce a change and leave the
    // row colours alone.
    const QList<QColor> rows = theme.tableRowBackgroundColours();
    ThemeChangeCounter counter;
    const QStringList keys{"tableHighlightItemsOfInterest",
                           "tableHighlightItemsInCrate",
                           "tableHighlightItemsPurchased",
                           "tableHighlightItemsRestrictions",
                           "theme",
                           "ofInterestHighlightMatches"};
    int expected = 0;
    for (const QString &key : keys) {
        // Adding one to the stored number makes the write differ from what is there, so it counts
        // as a change for a key in any state: an unset key read as 0 becomes 1.
        defaults().setInteger(defaults().integerForKey(key) + 1, key);
        // One write gives exactly one notification, and it has arrived by the time setInteger
        // returns. After the third key the count must be 3.
        EXPECT_EQ(counter.count, ++expected) << key.toStdString();
    }
    EXPECT_EQ(theme.tableRowBackgroundColours(), rows);
    // A key the theme does not watch posts nothing.
    defaults().setInteger(1, QStringLiteral("someOtherSetting"));
    EXPECT_EQ(counter.count, expected);
}

TEST(ZVThemeTest, ColourSetsGiveTheTintPairsAndPlainRowsOtherwise)
{
    ZVTheme &theme = ZVTheme::theme();
    const QList<QColor> plain{QColor(56, 56, 56), QColor(40, 40, 40)};
    EXPECT_EQ(theme.tableRowBackgroundColours(), plain);
    struct Case
    {
        unsigned int set;
        QList<QColor> colours;
    };
    // Only sets 1 to 5 have a tint. 0 and 6 test the two edges, and 4000000000 is above the
    // largest 32-bit signed value, so it would turn negative if it were narrowed to int before the
    // range check.
    const Case cases[] = {
        {0, plain},
        {1, {QColor(85, 112, 3), QColor(61, 80, 2)}},
        {2, {QColor(110, 0, 105), QColor(80, 0, 75)}},
        {3, {QColor(224, 145, 0), QColor(160, 102, 0)}},
        {4, {QColor(161, 0, 0), QColor(115, 0, 0)}},
        {5, {QColor(0, 37, 112), QColor(0, 26, 80)}},
        {6, plain},
        {4000000000u, plain},
    };
    for (const Case &c : cases)
        EXPECT_EQ(theme.coloursForSet(c.set), c.colours) << c.set;
}

TEST(ZVThemeTest, FixedColoursAndPlaceholder)
{
    ZVTheme &theme = ZVTheme::theme();
    EXPECT_EQ(theme.tableSelectionActiveColour(), QColor(0, 0, 0));
    EXPECT_EQ(theme.tableSelectionInactiveColour(), QColor(100, 100, 100));
    EXPECT_EQ(theme.sourceListActiveBackgroundColour(), QColor(35, 35, 35));
    EXPECT_EQ(theme.sourceListInactiveBackgroundColour(), QColor(45, 45, 45));
    EXPECT_EQ(theme.sourceListBadgeActiveBackgroundColour(), QColor(0, 0, 0));
    EXPECT_EQ(theme.sourceListBadgeInactiveBackgroundColour(), QColor(55, 55, 55));
    EXPECT_EQ(theme.sourceListBadgeHighlightedBackgroundColour(), QColor(207, 207, 207));
    EXPECT_EQ(theme.progressIndicatorColour(), QColor(Qt::white));
    EXPECT_EQ(theme.textInsertionPointColour(), QColor(Qt::white));
    EXPECT_EQ(theme.tablePrimaryTextColour(), QColor(Qt::white));
    EXPECT_FALSE(theme.smallPlaceHolderImage().isNull());
}

TEST(ZVThemeTest, HighlightColourDefaultIsStoredAgainAndTheCacheFollowsTheSetting)
{
    ZVTheme &theme = ZVTheme::theme();
    const QString key = QStringLiteral("ofInterestHighlightColour");
    // Getting the theme must already have written the default to the settings; the rest of the
    // test starts from that stored value.
    ASSERT_FALSE(defaults().dataForKey(key).isEmpty());
    EXPECT_EQ(theme.ofInterestHighlightColour(), QColor(222, 255, 41));

    // The getter must follow this write by itself, with no other setting touched.
    defaults().setObject(ZVTheme::dataForColour(QColor(10, 20, 30)), key);
    EXPECT_EQ(theme.ofInterestHighlightColour(), QColor(10, 20, 30));

    // Removed: no colour, until a reload writes the default again.
    defaults().removeObjectForKey(key);
    // The cached 10, 20, 30 has to go as well once the key is removed.
    EXPECT_FALSE(theme.ofInterestHighlightColour().isValid());
    // Picks a font size other than the stored one, 2 if it is 1 and otherwise 1, so the write is a
    // real change and makes the theme reload.
    defaults().setInteger(defaults().integerForKey(QStringLiteral("themeFontSize")) == 1 ? 2 : 1,
                          QStringLiteral("themeFontSize"));
    // Looks at the stored bytes first and then at the getter, since a default held only in the
    // cache would pass the second check alone.
    EXPECT_EQ(ZVTheme::colourFromData(defaults().dataForKey(key)), QColor(222, 255, 41));
    EXPECT_EQ(theme.ofInterestHighlightColour(), QColor(222, 255, 41));

    // Data that holds no colour gives none.
    EXPECT_FALSE(ZVTheme::colourFromData(QByteArray("\x01\x02", 2)).isValid());
    EXPECT_FALSE(ZVTheme::colourFromData(QByteArray()).isValid());
}

// A highlight colour stored by another installation (the colour object archived with keys,
// or in the older typed stream) is no colour, not a wrong one; the lists then take the
// default.
TEST(ZVThemeTest, ForeignHighlightColourDataIsRefused)
{
    // A keyed archive refers to its objects by index into $objects: uid(1) is the colour
    // dictionary after "$null", and uid(2) is its class entry.
    const auto uid = [](quint64 value) { return QVariant::fromValue(zv::PropertyListUID{value}); };
    // The components stand for the default colour itself, as 0.8705882 of 255 is 222 and 0.1607843
    // is 41, yet the data must be refused. The length 22 is the 21 characters of the text and its
    // closing zero byte.
    const QByteArray keyedArchive = zv::PropertyListSerialization::dataFromPropertyList(
        QVariantMap{{"$archiver", "NSKeyedArchiver"},
                    {"$version", 100000},
                    {"$top", QVariantMap{{"root", uid(1)}}},
                    {"$objects",
                     QVariantList{"$null",
                                  QVariantMap{{"NSColorSpace", 1},
                                              {"NSRGB", QByteArray("0.8705882 1 0.1607843", 22)},
                                              {"$class", uid(2)}},
                                  QVariantMap{{"$classname", "NSColor"},
                                              {"$classes", QStringList{"NSColor", "NSObject"}}}}}},
        zv::PropertyListFormat::Binary);
    // The length is given because the data holds zero bytes, which would end a C string early. The
    // literal is split before "c" and "ffff" because a hex escape takes in every hex digit that
    // follows it.
    const QByteArray typedStream("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x07NSColor"
                                 "\x00\x84\x84\x08NSObject\x00\x85\x84\x01"
                                 "c\x01\x84\x04"
                                 "ffff"
                                 "\x83\x8b\xdd\x5e\x3f\x01\x83\x8a\xa4\x24\x3e\x01\x86",
                                 67);
    const QByteArray ours = ZVTheme::dataForColour(QColor(10, 20, 30));
    // The unchanged bytes must decode first; otherwise the altered copies below could be refused
    // for some other reason.
    ASSERT_EQ(ZVTheme::colourFromData(ours), QColor(10, 20, 30));
    QByteArray otherModel = ours;
    otherModel[0] = 'b';
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // The last three differ from good data by one byte each: the first byte changed, the last one
    // missing, or a zero added. The length must therefore match exactly.
    const Case cases[] = {
        {"keyed archive", keyedArchive}, {"typed stream", typedStream},
        {"another colour model", otherModel}, {"short", ours.left(ours.size() - 1)},
        {"long", ours + '\0'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ZVTheme::colourFromData(c.data).isValid());
    }
    const QString key = QStringLiteral("ofInterestHighlightColour");
    defaults().setObject(typedStream, key);
    // The getter reports no colour here and does not fall back to the default or the colour it had
    // before.
    EXPECT_FALSE(ZVTheme::theme().ofInterestHighlightColour().isValid());
    defaults().setObject(ours, key);
    EXPECT_EQ(ZVTheme::theme().ofInterestHighlightColour(), QColor(10, 20, 30));
    // Restores the default for whatever runs later.
    defaults().setObject(ZVTheme::dataForColour(ZVTheme::defaultOfInterestHighlightColour()), key);
}

TEST(ZVThemeTest, ChangesFromAnotherThreadReachTheThemeOnTheMainThread)
{
    ZVTheme &theme = ZVTheme::theme();
    ThemeChangeCounter counter;
    std::thread writer([] { defaults().setInteger(3, QStringLiteral("themeFontSize")); });
    // The write is complete before this thread looks at anything, so only the delivery to the main
    // thread is left to wait for.
    writer.join();
    // The change arrives through this thread's event loop, so events must be processed for it to
    // show. The loop stops at the first notification and gives up after 100 rounds, so a lost
    // change fails the test instead of hanging it.
    for (int i = 0; i < 100 && counter.count == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(theme.primaryTextFontSize(), 13.0f);
}

TEST(ZVIndicatorImageTest, DotsAreSixteenPointsCachedAndColoured)
{
    const QImage orange = ZVIndicatorImage::orangeIndicator();
    EXPECT_EQ(orange.deviceIndependentSize(), QSizeF(16, 16));
    // Equal cache keys mean both calls returned the same shared pixels, not two equal drawings.
    EXPECT_EQ(orange.cacheKey(), ZVIndicatorImage::orangeIndicator().cacheKey());

    struct Case
    {
        QImage image;
        QColor colour;
    };
    const Case cases[] = {{orange, QColor(255, 173, 16)},
                          {ZVIndicatorImage::purpleIndicator(), QColor(255, 51, 252)},
                          {ZVIndicatorImage::redIndicator(), QColor(250, 67, 67)}};
    for (const Case &c : cases) {
        // Positions are in points and pixelColor wants pixels. At a ratio of 2 the centre (8, 8)
        // is read at (16, 16).
        const qreal ratio = c.image.devicePixelRatio();
        // The centre is the dot's colour (the gloss adds at most 10 % white); the corners and
        // the ring outside the 8-point circle are clear.
        const QColor centre = c.image.pixelColor(int(8 * ratio), int(8 * ratio));
        // White at 10 % raises a component by at most a tenth of its distance to 255, so by 25.5
        // at the very most; hence 26.
        EXPECT_NEAR(centre.red(), c.colour.red(), 26);
        EXPECT_NEAR(centre.green(), c.colour.green(), 26);
        EXPECT_NEAR(centre.blue(), c.colour.blue(), 26);
        EXPECT_EQ(c.image.pixelColor(0, 0).alpha(), 0);
        // An 8-point circle in the middle of 16 points spans 4 to 12, so 2 points from the top is
        // outside it.
        EXPECT_EQ(c.image.pixelColor(int(8 * ratio), int(2 * ratio)).alpha(), 0);
    }
    // Not cached: a new image each time.
    EXPECT_NE(ZVIndicatorImage::indicatorWithColour(Qt::green).cacheKey(),
              ZVIndicatorImage::indicatorWithColour(Qt::green).cacheKey());
}

TEST(ZVImageNamedTest, VectorImagesOfAnyHeightAreTheirDrawingAtTwiceTheirSize)
{
    // Every vector image of the kit, whether drawn at once or in several passes.
    const QStringList names = QDir(QStringLiteral(":/images")).entryList({QStringLiteral("*.svg")});
    // If the resources were not linked in, the list would be empty and the loop would pass without
    // checking anything.
    ASSERT_GE(names.size(), 3);
    for (const QString &file : names) {
        // Cuts off the four characters of ".svg", as images are asked for by their bare name.
        const QString name = file.chopped(4);
        const QImage image = zvImageNamed(name);
        QSvgRenderer renderer(QStringLiteral(":/images/") + file);
        ASSERT_TRUE(renderer.isValid()) << name.toStdString();
        QImage expected(renderer.defaultSize() * 2, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and the drawing need not cover every pixel.
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        renderer.render(&painter);
        painter.end();
        // Set after painting, so the drawing above is done in plain pixels over the doubled area.
        // The size check below then covers the ratio.
        expected.setDevicePixelRatio(2);
        EXPECT_EQ(image, expected) << name.toStdString();
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(renderer.defaultSize()))
            << name.toStdString();
    }
}
