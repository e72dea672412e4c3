/*
 * Keeps one request's entries in a map behind a mutex, with the XML result element in a field
 * beside it. The typed getters and setRequest go through value() and setValue(), which lock, and
 * must not lock themselves: the mutex is not recursive. Each call is atomic alone, but a read
 * followed by a write is not.
 */
#include "ZVRequestContext.h"

#include <QMutexLocker>

QVariant ZVRequestContext::value(const QString &key) const
{
    QMutexLocker lock(&_mutex);
    return _values.value(key);
}

void ZVRequestContext::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&_mutex);
    _values.insert(key, value);
}

void ZVRequestContext::removeValue(const QString &key)
{
    QMutexLocker lock(&_mutex);
    _values.remove(key);
    // The result may sit in the field instead of the map, so both are emptied under one lock.
    if (key == kContextResultKey)
        _resultElement = {};
}

bool ZVRequestContext::contains(const QString &key) const
{
    QMutexLocker lock(&_mutex);
    return _values.contains(key) || (key == kContextResultKey && !_resultElement.isNull());
}

QVariantMap ZVRequestContext::values() const
{
    QMutexLocker lock(&_mutex);
    return _values;
}

zv::HttpRequest ZVRequestContext::request() const
{
    return value(kContextRequestKey).value<zv::HttpRequest>();
}

void ZVRequestContext::setRequest(const zv::HttpRequest &request)
{
    setValue(kContextRequestKey, QVariant::fromValue(request));
}

QString ZVRequestContext::selector() const
{
    return value(kContextSelectorKey).toString();
}

QString ZVRequestContext::operation() const
{
    return value(kContextOperationKey).toString();
}

int ZVRequestContext::errorCode() const
{
    return intValue(kContextErrorCodeKey);
}

int ZVRequestContext::intValue(const QString &key, int fallback) const
{
    const QVariant number = value(key);
    bool ok = false;
    const int result = number.toInt(&ok);
    // An absent key or a text such as "abc" fails toInt and gives the fallback; a stored 0 stays
    // 0.
    return ok ? result : fallback;
}

zv::XmlNode ZVRequestContext::resultElement() const
{
    QMutexLocker lock(&_mutex);
    return _resultElement;
}

void ZVRequestContext::setResultElement(const zv::XmlNode &element)
{
    QMutexLocker lock(&_mutex);
    _resultElement = element;
    // Drops an earlier parsed value under the same lock, so it cannot be read beside the new
    // element.
    _values.remove(kContextResultKey);
}
