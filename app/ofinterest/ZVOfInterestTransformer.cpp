#include "ZVOfInterestTransformer.h"

#include "ZVObject.h"

QVariant ZVOfInterestTransformer::transformedValue(const QVariant &value) const
{
    const ZVObjectPtr item = zvObjectFromVariant<ZVObject>(value);
    return QVariant(item && item->relevance() == kRelevanceOfInterest);
}
