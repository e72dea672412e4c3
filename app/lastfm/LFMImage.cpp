/*
 * Collects a picture's listed sizes by name, picks the URL of the largest, and fetches and decodes
 * it under limits on time, bytes and memory. The fetch is static and touches no LFMImage, so a
 * worker can run it and leave setRepresentation to the main thread.
 */
#include "LFMImage.h"

#include "LFMObject.h"

#include "foundation/HttpClient.h"

#include <QBuffer>
#include <QImageReader>

#include <chrono>

LFMImage::LFMImage(const QVariantMap &dictionary)
{
    const QVariantList sizes
        = LFMObject::listValue(LFMObject::valueForKeyPath(dictionary, QStringLiteral("sizes.size")));
    for (const QVariant &element : sizes) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap size = element.toMap();
        const QString name = size.value(QStringLiteral("name")).toString();
        // Entries without a name are skipped, and a repeated name replaces the earlier entry.
        if (!name.isEmpty())
            _sizes.insert(name, size);
    }
}

QUrl LFMImage::imageURLForBestRepresentation() const
{
    for (const QLatin1StringView name :
         {LFMImageSizeOriginal, LFMImageSizeExtraLarge, LFMImageSizeLarge, LFMImageSizeMedium,
          LFMImageSizeSmall}) {
        if (!_sizes.contains(name))
            continue;
        const QUrl url(_sizes.value(name).toMap().value(QStringLiteral("#text")).toString());
        // The first size present decides, and smaller ones are not tried if its URL is
        // unsupported.
        return zv::HttpClient::isSupportedUrl(url) ? url : QUrl();
    }
    return {};
}

QImage LFMImage::loadPicture(const QUrl &url, const std::function<bool()> &isCancelled)
{
    if (!zv::HttpClient::isSupportedUrl(url))
        return {};
    zv::HttpRequest request(url);
    request.idleTimeout = std::chrono::milliseconds(kPictureTimeoutMs);
    request.deadline = std::chrono::milliseconds(kPictureTimeoutMs);
    request.maxBodyBytes = kMaxPictureBytes;
    zv::HttpTransferOptions options;
    options.isCancelled = isCancelled;
    const zv::HttpResponse response = zv::HttpClient::send(request, options);
    // The status is tested apart from transport failure, so the body of a 404 page does not reach
    // the decoder.
    if (response.isFailure() || response.statusCode < 200 || response.statusCode > 299)
        return {};
    return decodePicture(response.body);
}

QImage LFMImage::decodePicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes and static in QImageReader, so it applies process-wide; at 4 bytes
    // a pixel, 64 allows about 4096 x 4096.
    reader.setAllocationLimit(kMaxPictureAllocationMB);
    return reader.read();
}
