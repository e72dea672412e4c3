/*
 * Classifies QVariants by their exact meta type, without trying any conversion. The two tests
 * decide how a raw value is treated while decoding, whereas typeName only supplies wording for
 * messages and must not steer decoding, since different types share a word.
 */
#pragma once

// The value tests both halves of the unarchiver share: what a raw entry of "$objects" is and
// the word an error uses for it.

#include "KeyedUnarchiver.h"

namespace zv::unarchiver {

inline bool isUid(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<PropertyListUID>();
}

// Booleans count as numbers here although typeName words them apart. Other integer types, such as
// a plain int, do not pass.
inline bool isPlainNumber(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double || id == QMetaType::Bool;
}

inline QString typeName(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("nothing");
    // The program's own types have no fixed QMetaType constant to switch on, so they are compared
    // before the switch. A null object pointer reads as "nothing", like an invalid value.
    if (value.metaType() == QMetaType::fromType<ArchivablePtr>()) {
        const ArchivablePtr object = value.value<ArchivablePtr>();
        return object ? object->archiveClassName() : QStringLiteral("nothing");
    }
    if (value.metaType() == QMetaType::fromType<ArchiveDictionary>())
        return QStringLiteral("dictionary");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QStringLiteral("string");
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QStringLiteral("number");
    case QMetaType::Bool:
        return QStringLiteral("boolean");
    case QMetaType::QByteArray:
        return QStringLiteral("data");
    case QMetaType::QDateTime:
        return QStringLiteral("date");
    case QMetaType::QVariantList:
        return QStringLiteral("array");
    case QMetaType::QVariantMap:
        return QStringLiteral("dictionary");
    default:
        return QString::fromLatin1(value.metaType().name());
    }
}

} // namespace zv::unarchiver
