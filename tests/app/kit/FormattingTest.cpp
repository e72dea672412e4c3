#include "ZVFormatting.h"
#include "ZVValueTransformers.h"

#include "KitResources.h"
#include "TableTestSupport.h"

#include "ZVChart.h"
#include "ZVRelease.h"

#include "foundation/UserDefaults.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

QDateTime berlin(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

QString local(const QDateTime &date)
{
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

TEST(KitFormatting, PluralsCountWholeOnes)
{
    const ZVPluralTransformer artists(QStringLiteral("%1 Artist%2"));
    const std::vector<std::pair<QVariant, QString>> cases{
        {0, "0 Artists"},     {1, "1 Artist"},          {1.5, "1.5 Artist"},
        {2.5, "2.5 Artists"}, {12, "12 Artists"},       {qint64(1), "1 Artist"},
        {"12", ""},           {QVariant(), ""},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(artists.transformedValue(value).toString(), expected) << value.toString().toStdString();
}

TEST(KitFormatting, PricesUseTheStoresCurrency)
{
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        const char *currency;
        QVariantMap symbols;
        double price;
        QString expected;
    };
    const QVariantMap symbols{{"1", "$"}, {"2", QString::fromUtf8("£")}, {"3", QString::fromUtf8("€")}};
    const std::vector<Case> cases{
        {"3", symbols, 0.5, QString::fromUtf8("€0.50")},
        {"2", symbols, 1.49, QString::fromUtf8("£1.49")},
        // Two decimals of the double, not of a single-precision value.
        {"1", symbols, 1234567.89, "$1234567.89"},
        // Without a symbol: the locale's currency style, the store's currency.
        {"3", {}, 0.5, QString::fromUtf8("EUR0.50")},
        {"1", {{"3", "x"}}, 2, "$2.00"},
        {"", symbols, 2, "$2.00"},
    };
    for (const Case &c : cases) {
        defaults.setObject(QString::fromLatin1(c.currency), "currencyId");
        defaults.setObject(c.symbols, "currencySymbol");
        EXPECT_EQ(zvPriceValue(c.price), c.expected) << c.currency << " " << c.price;
    }

    // The transformer: sellable items only.
    const ZVPriceTransformer transformer;
    defaults.setObject(QStringLiteral("2"), "currencyId");
    defaults.setObject(symbols, "currencySymbol");
    auto track = tabletest::track(1, "Priced");
    track->setPriceGBP(1.49);
    EXPECT_EQ(transformer.transformedValue(zvObjectVariant(track)).toString(),
              QString::fromUtf8("£1.49"));
    EXPECT_EQ(transformer.transformedValue(zvObjectVariant(track->label())).toString(), "");
    // An item without a price: the empty text, not an amount of 0.
    EXPECT_EQ(transformer.transformedValue(zvObjectVariant(tabletest::track(2, "Bare"))).toString(),
              "");
    EXPECT_EQ(zvPriceValue(std::optional<double>()), "");
    EXPECT_EQ(zvPriceValue(std::optional<double>(0.0)), QString::fromUtf8("£0.00"));
    EXPECT_EQ(transformer.transformedValue(3).toString(), "");
    defaults.removeObjectForKey("currencyId");
    defaults.removeObjectForKey("currencySymbol");
    QLocale::setDefault(QLocale::c());
}

TEST(KitFormatting, ItemIconsByKind)
{
    zvInitKitResources();
    const ZVItemToIconTransformer transformer;
    const QImage track = transformer.transformedValue(zvObjectVariant(tabletest::track(1, "t")))
                             .value<QImage>();
    const QImage release
        = transformer.transformedValue(zvObjectVariant(std::make_shared<ZVRelease>())).value<QImage>();
    const QImage chart
        = transformer.transformedValue(zvObjectVariant(std::make_shared<ZVChart>())).value<QImage>();
    EXPECT_FALSE(track.isNull());
    EXPECT_FALSE(release.isNull());
    EXPECT_FALSE(chart.isNull());
    EXPECT_NE(track, release);
    EXPECT_EQ(track.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_FALSE(transformer.transformedValue(zvObjectVariant(
                                                  tabletest::performer(1, "p", "Artist")))
                     .isValid());
    EXPECT_FALSE(transformer.transformedValue("text").isValid());
}

// The binary runs with TZ=Europe/Berlin (CET, CEST from the last Sunday of March).
TEST(KitFormatting, CalendarDatesInTheLocalZone)
{
    struct Case
    {
        QDateTime now;
        QString today, yesterday, week, month, lastMonth, endOfLastMonth;
    };
    const std::vector<Case> cases{
        {berlin(2026, 3, 15), "2026-03-15 00:00", "2026-03-14 00:00", "2026-03-09 00:00",
         "2026-03-01 00:00", "2026-02-01 00:00", "2026-02-28 23:59"},
        {berlin(2024, 3, 15), "2024-03-15 00:00", "2024-03-14 00:00", "2024-03-11 00:00",
         "2024-03-01 00:00", "2024-02-01 00:00", "2024-02-29 23:59"},
        {berlin(2026, 3, 31), "2026-03-31 00:00", "2026-03-30 00:00", "2026-03-30 00:00",
         "2026-03-01 00:00", "2026-02-01 00:00", "2026-02-28 23:59"},
        {berlin(2026, 1, 1), "2026-01-01 00:00", "2025-12-31 00:00", "2025-12-29 00:00",
         "2026-01-01 00:00", "2025-12-01 00:00", "2025-12-31 23:59"},
        // The day after the change to summer time: yesterday was 23 hours long.
        {berlin(2026, 3, 30, 1), "2026-03-30 00:00", "2026-03-29 00:00", "2026-03-30 00:00",
         "2026-03-01 00:00", "2026-02-01 00:00", "2026-02-28 23:59"},
    };
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // weeks begin on Monday
    for (const Case &c : cases) {
        const std::string label = c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(local(ZVDates::startOfToday(c.now)), c.today) << label;
        EXPECT_EQ(local(ZVDates::startOfYesterday(c.now)), c.yesterday) << label;
        EXPECT_EQ(local(ZVDates::startOfThisWeek(c.now)), c.week) << label;
        EXPECT_EQ(local(ZVDates::startOfThisMonth(c.now)), c.month) << label;
        EXPECT_EQ(local(ZVDates::startOfLastMonth(c.now)), c.lastMonth) << label;
        EXPECT_EQ(local(ZVDates::endOfLastMonth(c.now)), c.endOfLastMonth) << label;
        // The last day of last month belongs to it whole.
        EXPECT_EQ(ZVDates::endOfLastMonth(c.now).secsTo(ZVDates::startOfThisMonth(c.now)), 1)
            << label;
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ZVDates::startOfYesterday(berlin(2026, 3, 30, 1)).secsTo(
                  ZVDates::startOfToday(berlin(2026, 3, 30, 1))),
              23 * 3600);
}

// In Havana the clocks go back from 01:00 to 00:00 on the first Sunday of November: that
// day's first midnight starts it, and its day before is a whole 25 hours long.
TEST(KitFormatting, ADayWhoseMidnightHappensTwiceStartsAtTheFirst)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/Havana");
    tzset();
    const QDateTime sunday(QDate(2026, 11, 1), QTime(12, 0), Qt::LocalTime);
    const QDateTime monday(QDate(2026, 11, 2), QTime(12, 0), Qt::LocalTime);
    // 00:00 in summer time, four hours behind UTC.
    const QDateTime first(QDate(2026, 11, 1), QTime(4, 0), Qt::UTC);
    EXPECT_EQ(ZVDates::startOfToday(sunday), first);
    EXPECT_EQ(ZVDates::startOfYesterday(monday), first);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // weeks begin on Sunday
    EXPECT_EQ(ZVDates::startOfThisWeek(monday), first);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ZVDates::startOfYesterday(monday).secsTo(ZVDates::startOfToday(monday)), 25 * 3600);
    // The day the clocks skip midnight (8 March) still starts at its first moment, 01:00.
    EXPECT_EQ(
        local(ZVDates::startOfToday(QDateTime(QDate(2026, 3, 8), QTime(12, 0), Qt::LocalTime))),
        "2026-03-08 01:00");
    qputenv("TZ", zone);
    tzset();
}

TEST(KitFormatting, TimestampsAndZones)
{
    struct Case
    {
        const char *text;
        QDateTime expected;
    };
    const std::vector<Case> cases{
        // The UTC instant, in winter and in summer (no shift by today's offset).
        {"2026-07-12 12:00:00", QDateTime(QDate(2026, 7, 12), QTime(12, 0), Qt::UTC)},
        {"2026-01-12 12:00:00", QDateTime(QDate(2026, 1, 12), QTime(12, 0), Qt::UTC)},
        // A wall-clock time Berlin skips is still a UTC time.
        {"2026-03-29 02:30:00", QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC)},
        {"2026-07-12T12:00:00", QDateTime()},
        {"2026-02-30 12:00:00", QDateTime()},
        {"yesterday", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case &c : cases) {
        const QDateTime date = ZVDates::localDateFromUTCString(QString::fromLatin1(c.text));
        EXPECT_EQ(date.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(date.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << c.text;
        }
    }

    // Noon UTC shown as New York's wall clock on a Berlin clock: 08:00 in July.
    const QDateTime noon(QDate(2026, 7, 12), QTime(12, 0), Qt::UTC);
    const QDateTime moved = ZVDates::convertToTimeZone(noon, QTimeZone("America/New_York"));
    EXPECT_EQ(local(moved), "2026-07-12 08:00");
    EXPECT_EQ(local(ZVDates::convertToTimeZone(noon, QTimeZone("Europe/Berlin"))),
              "2026-07-12 14:00");
}
