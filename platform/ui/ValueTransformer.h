#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace zv {

// Turns a bound value into what a control shows (and back, when it allows that).
class ValueTransformer
{
public:
    virtual ~ValueTransformer();
    virtual QVariant transformedValue(const QVariant &value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }

    // The process-wide registry by name; thread-safe. Registering a name again replaces it.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                    const QString &name);
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString &name);
};

} // namespace zv
