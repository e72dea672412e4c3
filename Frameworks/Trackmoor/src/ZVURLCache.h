#pragma once

#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QString>

#include <optional>

// The process-wide cache of loaded answers by URL (artwork, mostly): in memory, bounded by
// the total size of the bodies it holds, least recently used bodies dropped first.
// Thread-safe. The image loader fills it; cachedImageForRef: reads it without any network.
class ZVURLCache
{
public:
    static constexpr qint64 kDefaultCapacity = 32 * 1024 * 1024;

    static ZVURLCache &sharedCache();

    explicit ZVURLCache(qint64 capacityBytes = kDefaultCapacity);
    ZVURLCache(const ZVURLCache &) = delete;
    ZVURLCache &operator=(const ZVURLCache &) = delete;

    // Stores the body loaded from a URL (replacing an earlier one). A body larger than the
    // whole capacity is not kept.
    void storeData(const QString &url, const QByteArray &data);
    // The stored body, or nothing.
    std::optional<QByteArray> cachedData(const QString &url) const;
    void removeData(const QString &url);
    void removeAll();

    qint64 capacity() const;
    void setCapacity(qint64 capacityBytes);
    qint64 currentSize() const;

private:
    mutable QMutex _mutex;
    mutable QCache<QString, QByteArray> _cache;
};
