#pragma once

#include "ZVModelTypes.h"

#include "foundation/Operation.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace zv {
class OperationQueue;
}

class ZVImageLoader;

// The receiver of an image loader's pictures; every message arrives on the main thread. A
// delegate must also be a QObject: the loader keeps it as a QPointer and never messages one
// that is gone.
class ZVImageLoaderDelegate
{
public:
    virtual ~ZVImageLoaderDelegate() = default;

    // Once per object, with its picture or the placeholder.
    virtual void imageLoader(ZVImageLoader *loader, const QImage &image, const ZVObjectPtr &item)
        = 0;
    // Before the first object and after the last.
    virtual void imageLoaderDidStart(ZVImageLoader *loader) { Q_UNUSED(loader); }
    virtual void imageLoaderDidFinish(ZVImageLoader *loader) { Q_UNUSED(loader); }
};

// Loads the artwork of catalogue objects in the background: for each object the picture of
// an image reference ("release", "performer", ...) in a size choice (1 large, 2 medium,
// 3 small), scaled to fit a target size (a zero size: not scaled), handed over on the main
// thread to the delegate or, without one, set on the object under a key ("displayImage" or
// "smallDisplayImage"). An object without such a picture gets the placeholder image
// "trackmoor_default_image_60".
//
// Pictures come over http or https only, through the shared URL cache (ZVURLCache), which
// the loader fills; a picture larger than kMaxImageBytes or kMaxImageDimension is not
// decoded. Once cancelled the loader hands nothing more to its delegate.
//
// Loaders are shared objects: create them with the create functions (std::make_shared).
class ZVImageLoader : public zv::Operation
{
public:
    static constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
    static constexpr int kMaxImageDimension = 4096;

    // A picture's bytes as the loader decodes them: null, with the reason, when they are no
    // picture or one larger than kMaxImageDimension on a side.
    static QImage decodePicture(const QByteArray &data, QString *problem = nullptr);
    // The same within other limits: at most maxSide on a side and maxPixels in all.
    static QImage decodePicture(const QByteArray &data, int maxSide, qint64 maxPixels,
                                QString *problem = nullptr);

    // items: catalogue objects (ZVObjectPtr in QVariants); other values are skipped.
    ZVImageLoader(const QVariantList &items, const QSizeF &size, const QString &imageRef,
                  ZVImageLoaderDelegate *delegate = nullptr);
    ~ZVImageLoader() override;

    static std::shared_ptr<ZVImageLoader>
    imageLoaderWithItems(const QVariantList &items, const QSizeF &size, const QString &imageRef,
                         ZVImageLoaderDelegate *delegate = nullptr);
    static std::shared_ptr<ZVImageLoader> imageLoaderWithItem(const ZVObjectPtr &item,
                                                              const QSizeF &size,
                                                              const QString &imageRef,
                                                              ZVImageLoaderDelegate *delegate);
    static std::shared_ptr<ZVImageLoader>
    imageLoaderWithItem(const ZVObjectPtr &item, const QSizeF &size, const QString &imageRef,
                        const QImage &defaultImage, int imageSize = 1,
                        const QString &key = QStringLiteral("displayImage"));

    // A loader that only decodes what the URL cache holds, off the main thread: the object's
    // cachedImageForRef(imageRef), handed over unscaled, or a null image when the cache holds
    // none (nothing is fetched).
    static std::shared_ptr<ZVImageLoader> cachedImageLoaderWithItem(const ZVObjectPtr &item,
                                                                    const QString &imageRef,
                                                                    ZVImageLoaderDelegate *delegate);
    // Whether the URL cache holds the artwork cachedImageForRef(imageRef) would decode.
    static bool hasCachedImage(const ZVObject &item, const QString &imageRef);
    bool decodesCachedImageOnly() const { return _cachedOnly; }

    // The placeholder "trackmoor_default_image_60" (60 x 60).
    static QImage placeholderImage();
    // The loaders' own default queue, distinct from the request queue.
    static zv::OperationQueue &defaultQueue();

    QString key() const;
    void setKey(const QString &key);
    int imageSize() const;
    void setImageSize(int imageSize);
    QImage defaultImage() const;
    void setDefaultImage(const QImage &image);
    ZVImageLoaderDelegate *delegate() const;
    void setDelegate(ZVImageLoaderDelegate *delegate);
    QVariant userInfo() const;
    void setUserInfo(const QVariant &userInfo);
    zv::OperationQueue *operationQueue() const;
    void setOperationQueue(zv::OperationQueue *queue);
    QSizeF size() const { return _size; }
    QString imageRef() const { return _imageRef; }

    // Queues the loader on its queue (the default queue when none is set).
    void startLoad();

protected:
    void main() override;

private:
    void dispatchStarted();
    void dispatchFinished();
    // Queues a hand-over on the main thread: to the delegate, or onto the object's key.
    void handOver(const ZVObjectPtr &item, const QImage &image);
    void setOnItem(const ZVObjectPtr &item, const QImage &image);
    // One object's picture: decoded from what the URL cache holds (cached-only loaders)...
    void handOverCached(const ZVObjectPtr &item);
    // ...or the one it holds already at the target size, else fetched in size choice (the
    // placeholder where it has none). False when the loader was cancelled during the fetch.
    bool handOverFetched(const ZVObjectPtr &item, int choice);
    QImage imageOnItem(const ZVObject &item) const;
    // Loads and decodes a picture; null on any failure.
    QImage loadImage(const QString &urlText) const;
    QImage scaled(const QImage &image) const;
    ZVImageLoaderDelegate *liveDelegate() const;

    mutable QMutex _mutex;
    QVariantList _items;
    QSizeF _size;
    QString _imageRef;
    int _imageSize = 1;
    ZVImageLoaderDelegate *_delegate = nullptr;
    QPointer<QObject> _delegateObject;
    QVariant _userInfo;
    QImage _defaultImage;
    zv::OperationQueue *_operationQueue = nullptr;
    QString _key = QStringLiteral("displayImage");
    bool _cachedOnly = false;
};

using ZVImageLoaderPtr = std::shared_ptr<ZVImageLoader>;
