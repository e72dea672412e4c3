#pragma once

#include "ui/ValueTransformer.h"

#include <QImage>
#include <QObject>

// The of-interest mark of a store item: a dot in the theme's of-interest highlight colour for
// an item whose relevance is "yes", none otherwise. The dot is made once and made again after
// "ofInterestHighlightColour" changes. One way only.
class ZVOfInterestTransformer : public zv::ValueTransformer
{
public:
    // The relevance of an object of interest.
    static constexpr int kRelevanceOfInterest = 2;

    ZVOfInterestTransformer();
    ~ZVOfInterestTransformer() override;

    QVariant transformedValue(const QVariant &value) const override;
    QImage indicatorImage() const;

private:
    mutable QImage _indicatorImage;
    QObject _observerContext;
};
