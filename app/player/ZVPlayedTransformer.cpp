#include "ZVPlayedTransformer.h"

#include "ZVObject.h"
#include "ZVPlayerHistory.h"

QVariant ZVPlayedTransformer::transformedValue(const QVariant &value) const
{
    const ZVObjectPtr item = zvObjectFromVariant<ZVObject>(value);
    return QVariant(item && ZVPlayerHistory::sharedInstance().hasItemBeenPlayed(item));
}
