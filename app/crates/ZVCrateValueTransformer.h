#pragma once

#include "ui/ValueTransformer.h"

#include <QString>

// Turns a crate into one of its totals as a price text ("tracksTotalPrice",
// "releasesTotalPrice", "chartsTotalPrice", "wavFee" or "totalPrice"); any value that is not
// a stored object comes back unchanged. One-way.
class ZVCrateValueTransformer : public zv::ValueTransformer
{
public:
    explicit ZVCrateValueTransformer(QString key);

    QString key() const { return _key; }
    QVariant transformedValue(const QVariant &value) const override;

private:
    QString _key;
};
