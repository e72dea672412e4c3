/*
 * Keeps answer bodies in a QCache whose cost unit is one byte, so its cost limit is the memory
 * limit. Lookups take the same mutex as writes, because reading an entry reorders the cache by
 * use.
 */
#include "ZVURLCache.h"

#include <QtGlobal>

namespace {
qsizetype costOf(const QByteArray &data)
{
    // An empty body counts as 1, since entries of cost 0 would never fill the cache and could pile
    // up without limit.
    return qMax<qsizetype>(1, data.size());
}
} // namespace

ZVURLCache &ZVURLCache::sharedCache()
{
    static ZVURLCache *cache = new ZVURLCache(); // lives for the process
    return *cache;
}

ZVURLCache::ZVURLCache(qint64 capacityBytes)
    : _cache(qsizetype(qMax<qint64>(1, capacityBytes)))
{}

void ZVURLCache::storeData(const QString &url, const QByteArray &data)
{
    QMutexLocker locker(&_mutex);
    if (costOf(data) > _cache.maxCost()) {
        // The earlier body goes too, so the URL cannot answer with outdated data.
        _cache.remove(url);
        return;
    }
    // The cache owns this copy and deletes it on eviction.
    _cache.insert(url, new QByteArray(data), costOf(data));
}

std::optional<QByteArray> ZVURLCache::cachedData(const QString &url) const
{
    QMutexLocker locker(&_mutex);
    if (const QByteArray *data = _cache.object(url)) // marks it as recently used
        return *data;
    return std::nullopt;
}

void ZVURLCache::removeData(const QString &url)
{
    QMutexLocker locker(&_mutex);
    _cache.remove(url);
}

void ZVURLCache::removeAll()
{
    QMutexLocker locker(&_mutex);
    _cache.clear();
}

qint64 ZVURLCache::capacity() const
{
    QMutexLocker locker(&_mutex);
    return _cache.maxCost();
}

void ZVURLCache::setCapacity(qint64 capacityBytes)
{
    QMutexLocker locker(&_mutex);
    _cache.setMaxCost(qsizetype(qMax<qint64>(1, capacityBytes)));
}

qint64 ZVURLCache::currentSize() const
{
    QMutexLocker locker(&_mutex);
    return _cache.totalCost();
}
