/*
 * Turns a store item into the image of its of-interest mark. The relevance check in
 * transformedValue comes first, and only an item that passes it asks indicatorImage for the dot,
 * which is drawn on demand and kept. A null _indicatorImage means "draw again", which is how the
 * defaults observer discards an outdated colour.
 */
#include "ZVOfInterestTransformer.h"

#include "ZVIndicatorImage.h"
#include "ZVObject.h"
#include "ZVTheme.h"

#include "foundation/UserDefaults.h"

ZVOfInterestTransformer::ZVOfInterestTransformer()
{
    zv::UserDefaults::standard().addObserver(
        QStringLiteral("ofInterestHighlightColour"),
        [this](const QString &, const QVariant &) { _indicatorImage = QImage(); },
        &_observerContext);
}

ZVOfInterestTransformer::~ZVOfInterestTransformer() = default;

QVariant ZVOfInterestTransformer::transformedValue(const QVariant &value) const
{
    const ZVObjectPtr item = zvObjectFromVariant<ZVObject>(value);
    // An empty QVariant, not a null image, stands for no mark.
    if (!item || item->relevance() != kRelevanceOfInterest)
        return QVariant();
    return indicatorImage();
}

QImage ZVOfInterestTransformer::indicatorImage() const
{
    if (_indicatorImage.isNull()) {
        QColor colour = ZVTheme::theme().ofInterestHighlightColour();
        if (!colour.isValid())
            colour = ZVTheme::defaultOfInterestHighlightColour();
        _indicatorImage = ZVIndicatorImage::indicatorWithColour(colour);
    }
    return _indicatorImage;
}
