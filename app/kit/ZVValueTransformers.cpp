/*
 * Turns model values into display values for bindings: counts into pluralised text, store items
 * into icons or prices. Each transformer checks the type held in the QVariant first and answers an
 * unsuitable one with an empty result. The icon and price transformers can be found by name only
 * after zvRegisterKitValueTransformers has run; the plural one needs a pattern and is not
 * registered here.
 */
#include "ZVValueTransformers.h"

#include "ImageNamed.h"
#include "ZVFormatting.h"

#include "ZVChart.h"
#include "ZVItem.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include <QImage>

#include <cmath>

ZVPluralTransformer::ZVPluralTransformer(const QString &pattern)
    : _pattern(pattern)
{
}

QVariant ZVPluralTransformer::transformedValue(const QVariant &value) const
{
    bool isNumber = false;
    // Tests the stored type rather than whether it converts, because a QVariant holding the text
    // "5" would convert to a number too.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        isNumber = true;
        break;
    default:
        break;
    }
    if (!isNumber)
        return QString();
    const double number = value.toDouble();
    // The number's own text: whole numbers without a fraction, others as they are.
    const QString text = value.metaType().id() == QMetaType::Double
                                 || value.metaType().id() == QMetaType::Float
                             ? QString::number(number, 'g', 15)
                             : value.toString();
    // Truncation goes toward zero: 1.9 counts as one, while 0.5 becomes 0 and -1 stays -1, so both
    // take the "s".
    const bool one = std::trunc(number) == 1;
    return _pattern.arg(text, one ? QString() : QStringLiteral("s"));
}

QVariant ZVItemToIconTransformer::transformedValue(const QVariant &value) const
{
    const zv::ArchivablePtr object = zv::archivableFromVariant(value);
    QString name;
    // The casts are tried in order and the first match names the icon.
    if (std::dynamic_pointer_cast<ZVTrack>(object))
        name = QStringLiteral("tracks_16");
    else if (std::dynamic_pointer_cast<ZVRelease>(object))
        name = QStringLiteral("releases_16");
    else if (std::dynamic_pointer_cast<ZVChart>(object))
        name = QStringLiteral("charts_16");
    if (name.isEmpty())
        return QVariant();
    const QImage image = zvImageNamed(name);
    // An image that could not be had becomes a null value, not a QVariant holding a null image.
    return image.isNull() ? QVariant() : QVariant(image);
}

QVariant ZVPriceTransformer::transformedValue(const QVariant &value) const
{
    const ZVItemPtr item = zv::archivableCast<ZVItem>(value);
    if (!item)
        return QString();
    return zvPriceValue(item->price());
}

void zvRegisterKitValueTransformers()
{
    zv::ValueTransformer::setValueTransformer(std::make_shared<ZVItemToIconTransformer>(),
                                              QStringLiteral("ZVItemToIconTransformer"));
    zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPriceTransformer>(),
                                              QStringLiteral("ZVPriceTransformer"));
}
