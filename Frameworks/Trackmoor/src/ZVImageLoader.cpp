/*
 * Loads pictures for a list of catalogue objects as a queued operation and delivers them on the
 * main thread. startLoad() queues the loader; main() then walks the items, taking each picture
 * from the cache alone or through handOverFetched(), which may go to the network, and passes
 * results to handOver(). That sends them to a live delegate or, without one, sets them on the item
 * under the key. The mutex guards the settable properties, while the items, target size and
 * reference stay as constructed and are read without it. Cancellation is polled between steps.
 */
#include "ZVImageLoader.h"

#include "TrackmoorLogging.h"
#include "ZVImage.h"
#include "ZVObject.h"
#include "ZVURLCache.h"

#include "foundation/HttpClient.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {
constexpr QLatin1StringView kClassName{"ZVImageLoader"};
constexpr QLatin1StringView kDisplayImageKey{"displayImage"};
constexpr QLatin1StringView kSmallDisplayImageKey{"smallDisplayImage"};

// The placeholder: a record sleeve in the theme's greys, drawn once.
QImage drawPlaceholder()
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the area outside the rounded corners must be cleared
    // first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sleeve;
    // The half-pixel inset makes the sleeve run from 0.5 to 59.5, leaving room for its smoothed
    // edge inside the 60 pixels.
    sleeve.addRoundedRect(QRectF(0.5, 0.5, 59, 59), 4, 4);
    painter.fillPath(sleeve, QColor(0x3a, 0x3a, 0x3e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x22, 0x22, 0x25));
    // Three circles share the centre (30, 30) and are painted from large to small, since each
    // covers the middle of the one before.
    painter.drawEllipse(QPointF(30, 30), 22, 22);
    painter.setBrush(QColor(0x58, 0x58, 0x5e));
    painter.drawEllipse(QPointF(30, 30), 8, 8);
    painter.setBrush(QColor(0x22, 0x22, 0x25));
    painter.drawEllipse(QPointF(30, 30), 1.5, 1.5);
    // Ended explicitly so that no painter is still active on the image when it is returned.
    painter.end();
    return image;
}
} // namespace

ZVImageLoader::ZVImageLoader(const QVariantList &items, const QSizeF &size, const QString &imageRef,
                             ZVImageLoaderDelegate *delegate)
    : _items(items)
    , _size(size)
    , _imageRef(imageRef)
{
    // Goes through the setter so that the QObject check also applies to a delegate given at
    // construction.
    setDelegate(delegate);
}

ZVImageLoader::~ZVImageLoader() = default;

std::shared_ptr<ZVImageLoader> ZVImageLoader::imageLoaderWithItems(const QVariantList &items,
                                                                   const QSizeF &size,
                                                                   const QString &imageRef,
                                                                   ZVImageLoaderDelegate *delegate)
{
    return std::make_shared<ZVImageLoader>(items, size, imageRef, delegate);
}

std::shared_ptr<ZVImageLoader> ZVImageLoader::imageLoaderWithItem(const ZVObjectPtr &item,
                                                                  const QSizeF &size,
                                                                  const QString &imageRef,
                                                                  ZVImageLoaderDelegate *delegate)
{
    return std::make_shared<ZVImageLoader>(QVariantList{zvObjectVariant(item)}, size, imageRef,
                                           delegate);
}

std::shared_ptr<ZVImageLoader> ZVImageLoader::imageLoaderWithItem(const ZVObjectPtr &item,
                                                                  const QSizeF &size,
                                                                  const QString &imageRef,
                                                                  const QImage &defaultImage,
                                                                  int imageSize, const QString &key)
{
    auto loader = imageLoaderWithItem(item, size, imageRef, nullptr);
    loader->setDefaultImage(defaultImage);
    loader->setImageSize(imageSize);
    loader->setKey(key);
    return loader;
}

std::shared_ptr<ZVImageLoader>
ZVImageLoader::cachedImageLoaderWithItem(const ZVObjectPtr &item, const QString &imageRef,
                                         ZVImageLoaderDelegate *delegate)
{
    // A default QSizeF is invalid and therefore counts as empty, which scaled() takes as "leave
    // the size alone".
    auto loader = imageLoaderWithItem(item, QSizeF(), imageRef, delegate);
    // Set before the loader is returned, hence before it can be queued; main() reads the flag
    // without the lock.
    loader->_cachedOnly = true;
    return loader;
}

bool ZVImageLoader::hasCachedImage(const ZVObject &item, const QString &imageRef)
{
    const QString url = item.cachedImageUrlForRef(imageRef);
    return !url.isEmpty() && ZVURLCache::sharedCache().cachedData(url).has_value();
}

QImage ZVImageLoader::placeholderImage()
{
    // Initialising a function-local static is thread-safe, so loaders on several threads can ask
    // for it at once; callers get implicitly shared copies.
    static const QImage image = drawPlaceholder();
    return image;
}

zv::OperationQueue &ZVImageLoader::defaultQueue()
{
    // Lives for the process; quitting cancels and drains it with every other queue.
    static zv::OperationQueue *queue
        = new zv::OperationQueue(zv::OperationQueue::defaultMaxConcurrentOperationCount(),
                                 QStringLiteral("TrackmoorImages"));
    return *queue;
}

QString ZVImageLoader::key() const
{
    QMutexLocker lock(&_mutex);
    return _key;
}

void ZVImageLoader::setKey(const QString &key)
{
    QMutexLocker lock(&_mutex);
    _key = key;
}

int ZVImageLoader::imageSize() const
{
    QMutexLocker lock(&_mutex);
    return _imageSize;
}

void ZVImageLoader::setImageSize(int imageSize)
{
    QMutexLocker lock(&_mutex);
    _imageSize = imageSize;
}

QImage ZVImageLoader::defaultImage() const
{
    QMutexLocker lock(&_mutex);
    return _defaultImage;
}

void ZVImageLoader::setDefaultImage(const QImage &image)
{
    QMutexLocker lock(&_mutex);
    _defaultImage = image;
}

ZVImageLoaderDelegate *ZVImageLoader::delegate() const
{
    return liveDelegate();
}

void ZVImageLoader::setDelegate(ZVImageLoaderDelegate *delegate)
{
    // The interface is no QObject itself, so a cross-cast finds the QObject part of the concrete
    // class. That part is what the QPointer can watch.
    QObject *object = delegate ? dynamic_cast<QObject *>(delegate) : nullptr;
    Q_ASSERT_X(!delegate || object, "ZVImageLoader::setDelegate", "a delegate must be a QObject");
    if (delegate && !object) {
        qCCritical(lcTrackmoor).noquote()
            << zv::classLogLine(kClassName, QStringLiteral("setDelegate"),
                                QStringLiteral("the delegate is no QObject; it is not kept"));
        // Reached where assertions are compiled out: the loader then acts as if it had no delegate
        // and sets pictures on the items.
        delegate = nullptr;
    }
    // Both members change under one lock, so liveDelegate() never pairs the pointer of one
    // delegate with the QObject of another.
    QMutexLocker lock(&_mutex);
    _delegate = delegate;
    _delegateObject = object;
}

ZVImageLoaderDelegate *ZVImageLoader::liveDelegate() const
{
    QMutexLocker lock(&_mutex);
    // The raw pointer is returned only while the QPointer still sees the object. Callers that go
    // on to message the delegate ask again inside the main-thread block instead of keeping an
    // earlier result.
    return _delegateObject.isNull() ? nullptr : _delegate;
}

QVariant ZVImageLoader::userInfo() const
{
    QMutexLocker lock(&_mutex);
    return _userInfo;
}

void ZVImageLoader::setUserInfo(const QVariant &userInfo)
{
    QMutexLocker lock(&_mutex);
    _userInfo = userInfo;
}

zv::OperationQueue *ZVImageLoader::operationQueue() const
{
    QMutexLocker lock(&_mutex);
    return _operationQueue;
}

void ZVImageLoader::setOperationQueue(zv::OperationQueue *queue)
{
    QMutexLocker lock(&_mutex);
    _operationQueue = queue;
}

void ZVImageLoader::startLoad()
{
    // Locking the weak pointer gives a null result for a loader that no shared_ptr owns, and such
    // a loader is not queued.
    std::shared_ptr<zv::Operation> self = weak_from_this().lock();
    Q_ASSERT_X(self, "ZVImageLoader::startLoad", "loaders are made with std::make_shared");
    if (!self)
        return;
    zv::OperationQueue *queue = operationQueue();
    (queue ? *queue : defaultQueue()).addOperation(self);
}

void ZVImageLoader::dispatchStarted()
{
    // The block captures self next to this so that the loader stays alive until the block has run,
    // even if the queue and the creator have let go of it.
    std::shared_ptr<zv::Operation> self = weak_from_this().lock();
    zv::runOnMainThread(
        [this, self] {
            if (ZVImageLoaderDelegate *delegate = liveDelegate(); delegate && !isCancelled())
                delegate->imageLoaderDidStart(this);
        },
        false);
}

void ZVImageLoader::dispatchFinished()
{
    std::shared_ptr<zv::Operation> self = weak_from_this().lock();
    zv::runOnMainThread(
        [this, self] {
            if (ZVImageLoaderDelegate *delegate = liveDelegate(); delegate && !isCancelled())
                delegate->imageLoaderDidFinish(this);
        },
        false);
}

void ZVImageLoader::setOnItem(const ZVObjectPtr &item, const QImage &image)
{
    // An unknown key is logged and the picture dropped; it does not fall back to the display
    // image.
    const QString key = this->key();
    if (key == kDisplayImageKey)
        item->setDisplayImage(image);
    else if (key == kSmallDisplayImageKey)
        item->setSmallDisplayImage(image);
    else
        ZV_LOG_CLASS(lcTrackmoor, kClassName, QStringLiteral("main"),
                     QStringLiteral("no image property named %1").arg(key));
}

QImage ZVImageLoader::imageOnItem(const ZVObject &item) const
{
    // Here any key other than "smallDisplayImage" reads the display image.
    return key() == kSmallDisplayImageKey ? item.smallDisplayImage() : item.displayImage();
}

void ZVImageLoader::handOver(const ZVObjectPtr &item, const QImage &image)
{
    std::shared_ptr<zv::Operation> self = weak_from_this().lock();
    // This check only picks the route. If the delegate disappears before the block runs, the
    // picture is dropped and not set on the item instead.
    if (liveDelegate()) {
        if (isCancelled())
            return;
        // Checked again on the main thread: a cancel or a delegate gone meanwhile stops it.
        zv::runOnMainThread(
            [this, self, item, image] {
                if (ZVImageLoaderDelegate *delegate = liveDelegate(); delegate && !isCancelled())
                    delegate->imageLoader(this, image, item);
            },
            false);
        return;
    }
    zv::runOnMainThread([this, self, item, image] { setOnItem(item, image); }, false);
}

QImage ZVImageLoader::scaled(const QImage &image) const
{
    // A target with a width or height of zero or less counts as empty and means no scaling.
    if (_size.isEmpty() || image.isNull())
        return image;
    // Fits the picture inside the target and keeps its shape: 600 x 300 for a 60 x 60 target
    // becomes 60 x 30. Smaller pictures are enlarged the same way.
    return image.scaled(_size.toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ZVImageLoader::loadImage(const QString &urlText) const
{
    const QUrl url(urlText);
    if (!url.isValid() || !zv::HttpClient::isSupportedUrl(url)) {
        ZV_LOG_CLASS(lcTrackmoor, kClassName, QStringLiteral("main"),
                     QStringLiteral("not an http or https picture URL"));
        return QImage();
    }
    QByteArray data;
    // The full URL text, query included, is the cache key here and when storing below; a hit skips
    // the network altogether.
    if (std::optional<QByteArray> cached = ZVURLCache::sharedCache().cachedData(urlText)) {
        data = *cached;
    } else {
        zv::HttpTransferOptions options;
        // Lets a running transfer notice a cancel, so the loader need not wait for the whole body.
        options.isCancelled = [this] { return isCancelled(); };
        const zv::HttpResponse response = zv::HttpClient::send(zv::HttpRequest(url), options);
        if (response.isFailure() || response.statusCode != 200) {
            // A transfer that ends because of a cancel is expected and not logged. Other failures
            // are logged with the URL stripped of its query.
            if (!isCancelled())
                ZV_LOG_CLASS(lcTrackmoor, kClassName, QStringLiteral("main"),
                             response.isFailure()
                                 ? response.error.localizedDescription()
                                 : QStringLiteral("status %1").arg(response.statusCode),
                             url.adjusted(QUrl::RemoveQuery).toString());
            return QImage();
        }
        // The limit is 16777216 bytes; a body of exactly that size still passes.
        if (response.body.size() > kMaxImageBytes) {
            ZV_LOG_CLASS(lcTrackmoor, kClassName, QStringLiteral("main"),
                         QStringLiteral("picture too large"));
            return QImage();
        }
        data = response.body;
    }

    QString problem;
    const QImage image = decodePicture(data, &problem);
    if (image.isNull()) {
        ZV_LOG_CLASS(lcTrackmoor, kClassName, QStringLiteral("main"), problem);
        return QImage();
    }
    // Stored only after a successful decode, so an error page sent with status 200 does not enter
    // the cache as a picture.
    ZVURLCache::sharedCache().storeData(urlText, data);
    return image;
}

QImage ZVImageLoader::decodePicture(const QByteArray &data, QString *problem)
{
    // With these limits the side check decides: the largest picture it allows, 4096 x 4096, has
    // exactly the 16777216 pixels permitted.
    return decodePicture(data, kMaxImageDimension, qint64(kMaxImageDimension) * kMaxImageDimension,
                         problem);
}

QImage ZVImageLoader::decodePicture(const QByteArray &data, int maxSide, qint64 maxPixels,
                                    QString *problem)
{
    // The size is read from the header before anything is decoded.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The product is computed in 64 bits because a caller may pass a large maxSide: 50000 x 50000
    // is 2500000000, more than a 32-bit int holds. A header that yields no size is refused as
    // well.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide
        || qint64(size.width()) * size.height() > maxPixels) {
        if (problem)
            *problem = size.isValid() ? QStringLiteral("picture too large")
                                      : QStringLiteral("not a picture");
        return QImage();
    }
    QImage image;
    // A readable header does not prove the rest is intact, so decoding can still fail here and
    // reports the reader's own message.
    if (!reader.read(&image)) {
        if (problem)
            *problem = reader.errorString();
        return QImage();
    }
    return image;
}

void ZVImageLoader::handOverCached(const ZVObjectPtr &item)
{
    // A delegate is told of a miss through a null image, so it gets an answer either way.
    const QImage image = item->cachedImageForRef(_imageRef);
    // Without a delegate the image goes onto the object: an empty cache leaves it.
    if (!image.isNull() || liveDelegate())
        handOver(item, image);
}

bool ZVImageLoader::handOverFetched(const ZVObjectPtr &item, int choice)
{
    const ZVImagePtr image = item->imageForRef(_imageRef);
    const QString urlText = image ? image->imageUrlForSize(choice) : QString();
    // Covers both an item without an image for this reference and an image without a URL for the
    // chosen size.
    if (urlText.isEmpty()) {
        QImage placeholder = placeholderImage();
        // A 60 x 60 target takes the placeholder as it is; 100 x 50 gets it scaled to 50 x 50.
        if (!_size.isEmpty() && QSizeF(placeholder.size()) != _size)
            placeholder = scaled(placeholder);
        handOver(item, placeholder);
        return true;
    }
    const QImage held = imageOnItem(*item);
    // Only an exact size match counts. A 60 x 30 picture held for a 60 x 60 target is loaded
    // again, and so is any picture when the target size is empty.
    if (!held.isNull() && QSizeF(held.size()) == _size) {
        // Without a delegate there is nothing to do, as the item already holds the picture.
        if (liveDelegate())
            handOver(item, held);
        return true;
    }
    const QImage placeholder = defaultImage();
    // Gives the item something to show while the load below runs. A delegate is not sent this
    // interim picture.
    if (!placeholder.isNull() && !liveDelegate())
        handOver(item, placeholder);
    const QImage loaded = loadImage(urlText);
    // Returning false makes main() stop at once, before the remaining items and the finish
    // message.
    if (isCancelled())
        return false;
    // A failed load hands over nothing, so an item without a delegate keeps the default image set
    // above, or what it held before. The result is still true, and the next item follows.
    if (!loaded.isNull())
        handOver(item, scaled(loaded));
    return true;
}

void ZVImageLoader::main()
{
    dispatchStarted();
    // Read once, so a later setImageSize() does not mix sizes within one run.
    const int choice = imageSize();
    for (const QVariant &value : _items) {
        if (isCancelled())
            return;
        const ZVObjectPtr item = zvObjectFromVariant<ZVObject>(value);
        if (!item)
            continue;
        if (_cachedOnly)
            handOverCached(item);
        else if (!handOverFetched(item, choice))
            return;
    }
    // Reached only when the loop ran to its end; an empty list gets here too, so its delegate
    // still sees start and finish.
    dispatchFinished();
}
