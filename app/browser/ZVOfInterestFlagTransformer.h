#pragma once

#include "ui/ValueTransformer.h"

// The "Flags" column of the catalogue's lists: a store item of interest (relevance 2) shows a
// dot in the theme's of-interest colour, anything else nothing. Registered under its class
// name by the lists on first use.
class ZVOfInterestFlagTransformer : public zv::ValueTransformer
{
public:
    static inline const QString kName = QStringLiteral("ZVOfInterestFlagTransformer");

    QVariant transformedValue(const QVariant &value) const override;

    // Registers one instance under kName, unless one is registered already.
    static void registerOnce();
};
