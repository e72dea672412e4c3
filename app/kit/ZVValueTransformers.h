#pragma once

#include "ui/ValueTransformer.h"

#include <QString>

// The kit's value transformers, one way only. Bindings find them by registered name: the
// application registers ZVItemToIconTransformer and ZVPriceTransformer under their class
// names, the of-interest screens the plural ones ("ArtistPluralTransformer" with
// "%1 Artist%2" and so on).

// A count as text: the pattern filled with the number's own text and "" for a number whose
// integer part is 1 (so 1.5 is one), "s" for any other; a value that is not a number gives
// the empty text. The pattern takes %1 (the number) and %2 (the ending).
class ZVPluralTransformer : public zv::ValueTransformer
{
public:
    explicit ZVPluralTransformer(const QString &pattern);
    QString pattern() const { return _pattern; }
    QVariant transformedValue(const QVariant &value) const override;

private:
    QString _pattern;
};

// The kind of a store item as its 16-point icon (a QImage): "tracks_16" for a track,
// "releases_16" for a release, "charts_16" for a chart; anything else gives a null value.
class ZVItemToIconTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};

// A sellable store item's price as text (zvPriceValue); anything else gives the empty text.
class ZVPriceTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};

// Registers ZVItemToIconTransformer and ZVPriceTransformer under their class names.
void zvRegisterKitValueTransformers();
