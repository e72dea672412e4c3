#pragma once

#include <QMetaType>

namespace zv {

// Whether a QVariant's type id holds an integer (of any width or signedness).
constexpr bool isIntegerMetaType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

constexpr bool isRealMetaType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Integers, reals and booleans: what a property list writes as a number.
constexpr bool isNumberMetaType(int id)
{
    return id == QMetaType::Bool || isIntegerMetaType(id) || isRealMetaType(id);
}

} // namespace zv
