#pragma once

#include <QString>
#include <QVariant>

// The key-path accessor of the application's lists: store objects answer through their own
// key-value access (ZVObject::valueForKeyPath), everything else as the array controller's
// built-in accessor does (records, QObjects, "self"). A path may pass from one kind to the
// other ("object.label.name" on a record holding a store object).
QVariant zvValueForKeyPath(const QVariant &row, const QString &keyPath);

// Makes zvValueForKeyPath the default accessor of every array controller. Idempotent.
void zvInstallKeyPathAccessor();
