/*
 * Keeps one table of shared transformers by name, with a single mutex held for each store and
 * lookup.
 */
#include "ValueTransformer.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace zv {

namespace {

struct Registry
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<ValueTransformer>> transformers;
};

Registry &registry()
{
    // Never deleted, so destructors of other statics can still use it at exit.
    static Registry *instance = new Registry; // lives for the process
    return *instance;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                           const QString &name)
{
    std::lock_guard lock(registry().mutex);
    // Null unregisters the name.
    if (transformer)
        registry().transformers.insert(name, std::move(transformer));
    else
        registry().transformers.remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString &name)
{
    std::lock_guard lock(registry().mutex);
    // Null for an unknown name; otherwise the copy keeps the transformer alive after a
    // replacement.
    return registry().transformers.value(name);
}

} // namespace zv
