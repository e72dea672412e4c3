#include "ZVKeyValue.h"

#include "ui/ArrayController.h"

#include "ZVObject.h"

#include <mutex>

QVariant zvValueForKeyPath(const QVariant &row, const QString &keyPath)
{
    QVariant value = row;
    QStringView rest(keyPath);
    while (!rest.isEmpty()) {
        if (auto object = zv::archivableCast<ZVObject>(value)) {
            // Store objects follow the rest of the path themselves (lists included).
            if (rest.startsWith(QLatin1String("self."))) {
                rest = rest.mid(5);
                continue;
            }
            if (rest == QLatin1String("self"))
                return value;
            return object->valueForKeyPath(rest.toString());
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
