/*
 * Reads an event's texts, start date and venue out of a reply entry; fields missing there stay
 * empty.
 */
#include "LFMEvent.h"

#include "LFMObject.h"

LFMEvent::LFMEvent(const QVariantMap &dictionary)
    : _title(dictionary.value(QStringLiteral("title")).toString())
    , _url(dictionary.value(QStringLiteral("url")).toString())
    , _date(dateFromText(dictionary.value(QStringLiteral("startDate")).toString()))
    , _venue(LFMObject::valueForKeyPath(dictionary, QStringLiteral("venue.location.city")).toString())
    , _country(
          LFMObject::valueForKeyPath(dictionary, QStringLiteral("venue.location.country")).toString())
{}

QString LFMEvent::location() const
{
    QString text = _venue;
    if (!_venue.isEmpty() && !_country.isEmpty())
        text += QLatin1String(", ");
    return text + _country;
}

// The RFC 2822 form is tried first, then ISO 8601. A valid date is converted to UTC, so 20:00 at
// offset +02:00 is kept as 18:00; empty or unreadable text gives an invalid QDateTime.
QDateTime LFMEvent::dateFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QDateTime date = QDateTime::fromString(trimmed, Qt::RFC2822Date);
    if (!date.isValid())
        date = QDateTime::fromString(trimmed, Qt::ISODate);
    return date.isValid() ? date.toUTC() : QDateTime();
}
