#include "ZVOfInterestPlayedTransformer.h"

QVariant ZVOfInterestPlayedTransformer::transformedValue(const QVariant &value) const
{
    Q_UNUSED(value)
    return QVariant();
}
