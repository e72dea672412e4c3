/*
 * Holds one value in two forms, archive and object, and makes the missing one when it is first
 * asked for. Each factory fills one side and sets its flag, so there is always something to
 * convert from. Both conversions run under the same mutex, and the flags tell which side is ready.
 */
#include "ArchivedValue.h"

#include "ObjectStoreLogging.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

namespace zv {

std::shared_ptr<ArchivedValue> ArchivedValue::fromData(const QByteArray &data)
{
    std::shared_ptr<ArchivedValue> value(new ArchivedValue);
    value->_data = data;
    value->_hasData = true;
    return value;
}

std::shared_ptr<ArchivedValue> ArchivedValue::fromValue(const QVariant &object)
{
    std::shared_ptr<ArchivedValue> value(new ArchivedValue);
    value->_value = object;
    value->_hasValue = true;
    return value;
}

QByteArray ArchivedValue::data(Error *error) const
{
    std::lock_guard lock(_mutex);
    if (!_hasData) {
        Error archiveError;
        _data = KeyedArchiver::archivedDataWithRootObject(_value, PropertyListFormat::Binary,
                                                          &archiveError);
        // A failure isn't remembered: the flag stays false, and the next call archives again.
        if (archiveError) {
            if (error)
                *error = archiveError;
            return QByteArray();
        }
        _hasData = true;
    }
    return _data;
}

QVariant ArchivedValue::value(Error *error) const
{
    return decodedValue(error);
}

const QVariant &ArchivedValue::decodedValue(Error *error) const
{
    std::lock_guard lock(_mutex);
    if (!_hasValue) {
        _value = KeyedUnarchiver::unarchiveObjectWithData(_data, &_error);
        // Set even when decoding failed, unlike in data(). A bad archive is thus decoded and
        // logged once, and later calls return the same null object and the stored error.
        _hasValue = true;
        if (_error)
            qCWarning(lcObjectStore).noquote()
                << "Archived attribute could not be decoded:" << _error.localizedDescription();
    }
    // Written on success too, which clears an error the caller had left in the variable.
    if (error)
        *error = _error;
    return _value;
}

} // namespace zv
