#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// A price as the lists show it. With a symbol for the store's currency (the entry of the
// "currencySymbol" dictionary under the "currencyId" setting) the symbol followed by the
// amount with two decimals ("£1.49"); without one, the amount in the currency style of the
// user's locale, but in the store's currency (1 US dollar, 2 pound sterling, 3 euro; the
// locale's own currency only when the setting names none of them).
QString zvPriceValue(double price);
// The same for an item's price; an item without a price shows the empty text.
QString zvPriceValue(const std::optional<double> &price);

// Calendar dates in the local time zone (Gregorian calendar), for date ranges. Each takes
// the moment that counts as now, so that callers and tests can fix it; the answers are
// local midnights as instants (a skipped midnight gives the day's first moment, a midnight
// that happens twice the first of the two).
namespace ZVDates {

QDateTime now();
QDateTime startOfToday(const QDateTime &now = ZVDates::now());
QDateTime startOfYesterday(const QDateTime &now = ZVDates::now());
// The first day of now's week (the locale's first weekday), at midnight.
QDateTime startOfThisWeek(const QDateTime &now = ZVDates::now());
QDateTime startOfThisMonth(const QDateTime &now = ZVDates::now());
// Day 1 of the month before now's, at midnight.
QDateTime startOfLastMonth(const QDateTime &now = ZVDates::now());
// The last second (23:59:59) of the last day of the month before now's, so that a range
// ending there holds that whole day.
QDateTime endOfLastMonth(const QDateTime &now = ZVDates::now());

// The instant moved by the zone's offset from UTC minus the local zone's offset (both at
// the instant), so that a local clock shows the wall-clock time of that zone.
QDateTime convertToTimeZone(const QDateTime &date, const QTimeZone &zone);
// A store or service timestamp "yyyy-MM-dd HH:mm:ss" in UTC as that instant; a text in
// another form gives a null date.
QDateTime localDateFromUTCString(const QString &text);

} // namespace ZVDates
