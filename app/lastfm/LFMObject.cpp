/*
 * Reads the fields that reply objects share and offers the lookups that the other models use on
 * nested replies.
 */
#include "LFMObject.h"

LFMObject::LFMObject(const QVariantMap &dictionary)
    : _name(dictionary.value(QStringLiteral("name")).toString())
    , _mbid(dictionary.value(QStringLiteral("mbid")).toString())
    , _url(dictionary.value(QStringLiteral("url")).toString())
{}

QVariant LFMObject::valueForKeyPath(const QVariant &value, const QString &keyPath)
{
    QVariant current = value;
    for (const QString &key : keyPath.split(QLatin1Char('.'))) {
        // A step into anything but a map ends the walk with an invalid variant, which listValue
        // then turns into an empty list.
        if (current.typeId() != QMetaType::QVariantMap)
            return {};
        current = current.toMap().value(key);
    }
    return current;
}

QVariantList LFMObject::listValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QVariantMap)
        return {value};
    return {};
}
