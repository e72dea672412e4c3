/*
 * Turns a store object into the flag image for items of interest, and registers itself under the
 * name by which columns refer to it.
 */
#include "ZVOfInterestFlagTransformer.h"

#include "ZVIndicatorImage.h"
#include "ZVObject.h"
#include "ZVTheme.h"

#include <QImage>

QVariant ZVOfInterestFlagTransformer::transformedValue(const QVariant &value) const
{
    const ZVObjectPtr item = zvObjectFromVariant<ZVObject>(value);
    // Anything but a relevance of 2 gives a null image, so no flag is drawn.
    if (!item || item->relevance() != 2)
        return QImage();
    QColor colour = ZVTheme::theme().ofInterestHighlightColour();
    if (!colour.isValid())
        colour = ZVTheme::defaultOfInterestHighlightColour();
    return ZVIndicatorImage::indicatorWithColour(colour);
}

void ZVOfInterestFlagTransformer::registerOnce()
{
    // Further calls keep the instance already registered.
    if (!zv::ValueTransformer::valueTransformerForName(kName))
        zv::ValueTransformer::setValueTransformer(std::make_shared<ZVOfInterestFlagTransformer>(),
                                                  kName);
}
