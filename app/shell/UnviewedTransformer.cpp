/*
 * Yields the image only for a zero number; the type test comes first because toBool() is false for
 * an invalid value too.
 */
#include "UnviewedTransformer.h"

#include "ImageNamed.h"
#include "ZVWindowBars.h"

#include "foundation/VariantTypes.h"

#include <QImage>

QVariant UnviewedTransformer::transformedValue(const QVariant &value) const
{
    const bool number = zv::isNumberMetaType(value.typeId());
    if (!number || value.toBool())
        return {};
    zvInitWindowResources();
    return zvImageNamed(QStringLiteral("ofinterest_unviewed_16"));
}
