#pragma once

#include "foundation/Error.h"

#include <QByteArray>
#include <QVariant>

#include <memory>
#include <mutex>

namespace zv {

// The value of a transformable attribute: a keyed archive and the object it holds.
// A value read from the store keeps only the archive until the object is first asked
// for; a value set by the program keeps the object and archives it when the store
// needs the bytes (at save). Either side is made once, under a lock, so a value may be
// read on any thread.
class ArchivedValue
{
public:
    static std::shared_ptr<ArchivedValue> fromData(const QByteArray &data);
    static std::shared_ptr<ArchivedValue> fromValue(const QVariant &value);

    // The archive (made on first call for a value set by the program); empty data and
    // an error when the object cannot be archived.
    QByteArray data(Error *error = nullptr) const;
    // The object (decoded on first call); null and an error when the archive is bad.
    QVariant value(Error *error = nullptr) const;
    // The same object by reference, without a copy: it is written once, under the lock,
    // and never again, so the reference stays valid and unchanged as long as this value.
    const QVariant &decodedValue(Error *error = nullptr) const;


private:
    ArchivedValue() = default;

    mutable std::mutex _mutex;
    mutable QByteArray _data;
    mutable bool _hasData = false;
    mutable QVariant _value;
    mutable bool _hasValue = false;
    mutable Error _error;
};

using ArchivedValuePtr = std::shared_ptr<ArchivedValue>;

} // namespace zv

Q_DECLARE_METATYPE(std::shared_ptr<zv::ArchivedValue>)
