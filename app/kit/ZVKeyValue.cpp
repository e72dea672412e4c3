#include "ZVKeyValue.h"

#include "ui/ArrayController.h"

#include "ZVObject.h"

#include <mutex>
#include <typeinfo>

namespace {

// The store object a row holds, or null. A sort or a filter asks this of every row, and rows
// are mostly of one class: the class's answer is kept, so that the class hierarchy is walked
// once per class, not once per row.
const ZVObject *storeObjectOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<zv::ArchivablePtr>())
        return nullptr;
    const zv::Archivable *held = static_cast<const zv::ArchivablePtr *>(value.constData())->get();
    if (!held)
        return nullptr;
    thread_local const std::type_info *lastClass = nullptr;
    thread_local bool lastIsObject = false;
    const std::type_info &heldClass = typeid(*held);
    if (&heldClass != lastClass) {
        lastIsObject = dynamic_cast<const ZVObject *>(held) != nullptr;
        lastClass = &heldClass;
    }
    return lastIsObject ? static_cast<const ZVObject *>(held) : nullptr;
}

} // namespace

QVariant zvValueForKeyPath(const QVariant &row, const QString &keyPath)
{
    QVariant value = row;
    QStringView rest(keyPath);
    while (!rest.isEmpty()) {
        if (const ZVObject *object = storeObjectOf(value)) {
            // Store objects follow the rest of the path themselves (lists included).
            if (rest.startsWith(QLatin1String("self."))) {
                rest = rest.mid(5);
                continue;
            }
            if (rest == QLatin1String("self"))
                return value;
            return object->valueForKeyPath(rest.size() == keyPath.size() ? keyPath
                                                                         : rest.toString());
        }
        const qsizetype dot = rest.indexOf(u'.');
        const QStringView key = dot < 0 ? rest : rest.left(dot);
        value = zv::ArrayController::builtInValueForKeyPath(value, key.toString());
        if (!value.isValid() || dot < 0)
            return value;
        rest = rest.mid(dot + 1);
    }
    return value;
}

void zvInstallKeyPathAccessor()
{
    static std::once_flag once;
    std::call_once(once, [] { zv::ArrayController::setDefaultKeyPathAccessor(&zvValueForKeyPath); });
}
