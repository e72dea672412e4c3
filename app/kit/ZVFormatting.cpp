#include "ZVFormatting.h"

#include "foundation/UserDefaults.h"

#include <QLocale>
#include <QTimeZone>

QString zvPriceValue(double price)
{
    const zv::UserDefaults &defaults = zv::UserDefaults::standard();
    const QString currency = defaults.stringForKey(QStringLiteral("currencyId"));
    const QVariantMap symbols = defaults.dictionaryForKey(QStringLiteral("currencySymbol"));
    const QString symbol = currency.isEmpty() ? QString() : symbols.value(currency).toString();
    if (!symbol.isEmpty())
        return symbol + QString::number(price, 'f', 2);

    // The store's currency in the user's number style.
    const QLocale locale;
    QString code;
    if (currency == QLatin1String("1"))
        code = QStringLiteral("USD");
    else if (currency == QLatin1String("2"))
        code = QStringLiteral("GBP");
    else if (currency == QLatin1String("3"))
        code = QStringLiteral("EUR");
    if (code.isEmpty())
        return locale.toCurrencyString(price);
    // The locale's symbol for that code when it is the locale's own currency, else the code.
    const QString localSymbol = locale.currencySymbol(QLocale::CurrencyIsoCode) == code
                                    ? locale.currencySymbol(QLocale::CurrencySymbol)
                                    : code;
    return locale.toCurrencyString(price, localSymbol, 2);
}

QString zvPriceValue(const std::optional<double> &price)
{
    return price ? zvPriceValue(*price) : QString();
}

namespace ZVDates {

namespace {

QDateTime localMidnight(const QDate &date)
{
    // A day whose midnight the clocks skip starts at the first moment that exists.
    const QDateTime start = date.startOfDay(Qt::LocalTime);
    // A day whose midnight happens twice (the clocks turned back from one o'clock to
    // midnight) starts at the first: an hour earlier, when the offset just before the
    // midnight found was that much larger and that moment read midnight as well.
    const qint64 seconds = start.toSecsSinceEpoch();
    const int before = QDateTime::fromSecsSinceEpoch(seconds - 1, Qt::LocalTime).offsetFromUtc();
    const int shift = before - start.offsetFromUtc();
    if (shift > 0) {
        const QDateTime earlier = QDateTime::fromSecsSinceEpoch(seconds - shift, Qt::LocalTime);
        if (earlier.date() == date && earlier.time() == QTime(0, 0))
            return earlier;
    }
    return start;
}

QDate localDate(const QDateTime &now)
{
    return now.toLocalTime().date();
}

} // namespace

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

QDateTime startOfToday(const QDateTime &now)
{
    return localMidnight(localDate(now)).toUTC();
}

QDateTime startOfYesterday(const QDateTime &now)
{
    return localMidnight(localDate(now).addDays(-1)).toUTC();
}

QDateTime startOfThisWeek(const QDateTime &now)
{
    const QDate today = localDate(now);
    const int first = int(QLocale().firstDayOfWeek());
    const int back = (today.dayOfWeek() - first + 7) % 7;
    return localMidnight(today.addDays(-back)).toUTC();
}

QDateTime startOfThisMonth(const QDateTime &now)
{
    const QDate today = localDate(now);
    return localMidnight(QDate(today.year(), today.month(), 1)).toUTC();
}

QDateTime startOfLastMonth(const QDateTime &now)
{
    const QDate before = localDate(now).addMonths(-1);
    return localMidnight(QDate(before.year(), before.month(), 1)).toUTC();
}

QDateTime endOfLastMonth(const QDateTime &now)
{
    // The last second of the month's last day: the whole day belongs to the range, and the
    // first moment of this month does not.
    return startOfThisMonth(now).addSecs(-1);
}

QDateTime convertToTimeZone(const QDateTime &date, const QTimeZone &zone)
{
    if (!date.isValid())
        return date;
    const int zoneOffset = zone.offsetFromUtc(date);
    const int localOffset = date.toLocalTime().offsetFromUtc();
    return date.addSecs(zoneOffset - localOffset).toUTC();
}

QDateTime localDateFromUTCString(const QString &text)
{
    // Date and time are read apart, so that a wall-clock time that the local zone skips
    // (a spring-forward hour) is still read as the UTC time it names.
    if (text.size() != 19 || text.at(10) != u' ')
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace ZVDates
