/*
 * Reads one value of a crate by the key given at construction and formats it as a price.
 */
#include "ZVCrateValueTransformer.h"

#include "ZVCrateExtensions.h"

#include "ZVFormatting.h"

#include "objectstore/ManagedObject.h"

ZVCrateValueTransformer::ZVCrateValueTransformer(QString key)
    : _key(std::move(key))
{}

QVariant ZVCrateValueTransformer::transformedValue(const QVariant &value) const
{
    // The type must match exactly; a variant of another type, like a null crate below, passes
    // through.
    if (value.metaType() != QMetaType::fromType<zv::ManagedObjectPtr>())
        return value;
    const zv::ManagedObjectPtr object = value.value<zv::ManagedObjectPtr>();
    if (!object)
        return value;
    return zvPriceValue(ZVCrateExtensions::valueForKey(*object, _key).toDouble());
}
