/*
 * Converts attribute values between the form programs use and the form the store keeps, and orders
 * stored values. storageValue() and publicValue() are counterparts: booleans are stored as the
 * integers 0 and 1, dates as seconds since 1970 in a double. compareStoredValues() works on the
 * stored form and follows SQLite's ordering, by kind first and by content second.
 */
#include "AttributeDescription.h"
#include "foundation/VariantTypes.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace zv {

// A null value is accepted for every type and gives a null with ok true, so callers must look at
// ok, not at the result, to tell a null from a refusal.
QVariant storageValue(AttributeType type, const QVariant &value, bool *ok)
{
    if (ok)
        *ok = true;
    if (!value.isValid() || value.isNull())
        return QVariant();
    const auto t = static_cast<QMetaType::Type>(value.metaType().id());
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return QVariant();
    };
    switch (type) {
    case AttributeType::String:
        if (t == QMetaType::QString)
            return value;
        if (zv::isIntegerMetaType(t) || zv::isRealMetaType(t))
            return value.toString();
        return fail();
    case AttributeType::Integer64:
        if (zv::isIntegerMetaType(t) || t == QMetaType::Bool)
            return QVariant(value.toLongLong());
        if (zv::isRealMetaType(t)) {
            const double d = value.toDouble();
            // Only whole numbers are taken, so nothing is rounded silently: 3.0 is stored as 3,
            // while 3.5, infinity and NaN are refused.
            if (std::isfinite(d) && d == std::floor(d))
                return QVariant(qint64(d));
            return fail();
        }
        if (t == QMetaType::QString) {
            bool converted = false;
            const qint64 n = value.toString().toLongLong(&converted);
            // The whole text must be a decimal integer: "42" gives 42, "42x" is refused.
            return converted ? QVariant(n) : fail();
        }
        return fail();
    case AttributeType::Double:
        if (zv::isIntegerMetaType(t) || zv::isRealMetaType(t) || t == QMetaType::Bool)
            return QVariant(value.toDouble());
        return fail();
    case AttributeType::Boolean:
        // Anything but zero is true. The test is made on the double, so 0.5 gives 1, where a cast
        // to an integer would have made it 0.
        if (t == QMetaType::Bool || zv::isIntegerMetaType(t) || zv::isRealMetaType(t))
            return QVariant(qint64(value.toDouble() != 0 ? 1 : 0));
        return fail();
    case AttributeType::Date:
        if (t == QMetaType::QDateTime) {
            const QDateTime date = value.toDateTime();
            // An invalid date is stored as null and isn't an error: ok stays true.
            if (!date.isValid())
                return QVariant();
            // Milliseconds are kept as the fraction: 1500 ms after the epoch is stored as 1.5.
            return QVariant(double(date.toMSecsSinceEpoch()) / 1000.0);
        }
        if (zv::isIntegerMetaType(t) || zv::isRealMetaType(t))
            return QVariant(value.toDouble());
        return fail();
    case AttributeType::Transformable:
        if (t == QMetaType::QByteArray)
            return value;
        return fail();
    }
    return fail();
}

QVariant publicValue(AttributeType type, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    switch (type) {
    case AttributeType::String:
        return stored.toString();
    case AttributeType::Integer64:
        return QVariant(stored.toLongLong());
    case AttributeType::Double:
        return QVariant(stored.toDouble());
    case AttributeType::Boolean:
        return QVariant(stored.toLongLong() != 0);
    case AttributeType::Date:
        // Rounds because many fractions have no exact double: a product just below a whole
        // millisecond would lose one in a plain cast. The result is in UTC, so the instant
        // survives storage but the original time zone doesn't.
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(stored.toDouble() * 1000.0)),
                                              QTimeZone::utc());
    case AttributeType::Transformable:
        return stored;
    }
    return QVariant();
}

namespace {

// SQLite's storage classes in its sort order.
int storageClass(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    const auto t = static_cast<QMetaType::Type>(v.metaType().id());
    if (zv::isIntegerMetaType(t) || zv::isRealMetaType(t) || t == QMetaType::Bool)
        return 1;
    if (t == QMetaType::QString)
        return 2;
    return 3;
}

} // namespace

// Returns -1, 0 or 1. Different classes settle the order without a look at the content, so the
// number 100 comes before the text "5".
int compareStoredValues(const QVariant &a, const QVariant &b)
{
    const int ca = storageClass(a);
    const int cb = storageClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1: {
        const auto ta = static_cast<QMetaType::Type>(a.metaType().id());
        const auto tb = static_cast<QMetaType::Type>(b.metaType().id());
        // Two integers are compared as integers, because a double can't tell neighbours beyond
        // 2^53 apart: 9007199254740993 and 9007199254740992 would come out equal. If either is
        // real, both are compared as doubles, so 2 comes before 2.5.
        if (!zv::isRealMetaType(ta) && !zv::isRealMetaType(tb)) {
            const qint64 x = a.toLongLong();
            const qint64 y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        // Compares UTF-8 bytes, as SQLite's default BINARY collation does for UTF-8 text; no
        // locale or case folding applies, so "Z" comes before "a".
        const QByteArray x = a.toString().toUtf8();
        const QByteArray y = b.toString().toUtf8();
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: {
        const int c = a.toByteArray().compare(b.toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

QString attributeTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("string");
    case AttributeType::Integer64:
        return QStringLiteral("integer64");
    case AttributeType::Double:
        return QStringLiteral("double");
    case AttributeType::Boolean:
        return QStringLiteral("boolean");
    case AttributeType::Date:
        return QStringLiteral("date");
    case AttributeType::Transformable:
        return QStringLiteral("transformable");
    }
    return QString();
}

} // namespace zv
