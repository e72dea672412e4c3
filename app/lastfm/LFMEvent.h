#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

// A coming event of an artist: title, page, start date (none when the reply's text is neither
// RFC 2822 nor ISO 8601), and the venue's city and country.
class LFMEvent
{
public:
    LFMEvent() = default;
    explicit LFMEvent(const QVariantMap &dictionary);

    QString title() const { return _title; }
    QString url() const { return _url; }
    QDateTime date() const { return _date; }
    QString venue() const { return _venue; }
    QString country() const { return _country; }
    // "City, Country", or whichever of the two there is, or the empty text.
    QString location() const;

    static QDateTime dateFromText(const QString &text);

private:
    QString _title;
    QString _url;
    QDateTime _date;
    QString _venue;
    QString _country;
};

using LFMEventPtr = std::shared_ptr<LFMEvent>;
using LFMEventList = QList<LFMEventPtr>;
Q_DECLARE_METATYPE(LFMEventList)
