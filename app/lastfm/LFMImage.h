#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

inline constexpr QLatin1StringView LFMImageSizeOriginal{"original"};
inline constexpr QLatin1StringView LFMImageSizeExtraLarge{"extralarge"};
inline constexpr QLatin1StringView LFMImageSizeLarge{"large"};
inline constexpr QLatin1StringView LFMImageSizeMedium{"medium"};
inline constexpr QLatin1StringView LFMImageSizeSmall{"small"};

// A Last.fm picture: its sizes (size name to the reply's entry, whose "#text" is the URL) and,
// once loaded on the main thread, the picture itself.
class LFMImage
{
public:
    // Limits on a picture read from a URL that a reply named.
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
    static constexpr int kPictureTimeoutMs = 30000;
    static constexpr int kMaxPictureAllocationMB = 64;

    LFMImage() = default;
    explicit LFMImage(const QVariantMap &dictionary);

    QVariantMap sizes() const { return _sizes; }
    QImage representation() const { return _representation; }
    void setRepresentation(const QImage &image) { _representation = image; }

    // The URL of the first size present of original, extralarge, large, medium and small;
    // empty when none is, or when it is not an http or https URL.
    QUrl imageURLForBestRepresentation() const;

    // Reads and decodes a picture (worker threads only): http and https only, within the
    // limits above; a null image on any failure.
    static QImage loadPicture(const QUrl &url, const std::function<bool()> &isCancelled = {});
    // The picture in those bytes, decoded within the allocation limit; null when none is.
    static QImage decodePicture(const QByteArray &data);

private:
    QVariantMap _sizes;
    QImage _representation;
};

using LFMImagePtr = std::shared_ptr<LFMImage>;
using LFMImageList = QList<LFMImagePtr>;
Q_DECLARE_METATYPE(LFMImageList)
