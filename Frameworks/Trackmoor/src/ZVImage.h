#pragma once

#include "ZVModelTypes.h"

#include "foundation/Archivable.h"
#include "foundation/XmlNode.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>

// Reference names of a store object's images (keys of ZVObject::images()).
inline constexpr QLatin1StringView ZVImageReleaseRef{"release"};
inline constexpr QLatin1StringView ZVImageLabelRef{"label"};
inline constexpr QLatin1StringView ZVImageChartRef{"chart"};
inline constexpr QLatin1StringView ZVImagePerformerRef{"performer"};
inline constexpr QLatin1StringView ZVImageDefaultRef{"default"};

// One image of a store object: a reference name and up to three sizes, each an absolute URL
// or a bare image file name on the media server. Thread-safe.
class ZVImage : public zv::Archivable
{
public:
    enum Size { Large = 1, Medium = 2, Small = 3 };

    ZVImage();
    explicit ZVImage(const QString &ref);
    // Decoding (keys "ref", "largeUrl", "mediumUrl", "smallUrl").
    explicit ZVImage(zv::KeyedUnarchiver &coder);
    ~ZVImage() override;
    ZVImage(const ZVImage &) = delete;
    ZVImage &operator=(const ZVImage &) = delete;

    // An image of that reference holding the element's size (initWithElement:reference:).
    static ZVImagePtr create(const zv::XmlNode &element, const QString &ref);

    // Stores the element's "url" as the URL of the element's size (replacing an earlier one).
    void addImageWithElement(const zv::XmlNode &element);
    // Small (3) for a "height" below 60 (a missing height reads as 0), else large (1).
    static int imageSizeForElement(const zv::XmlNode &element);
    // The URL of a size, falling back from large to medium and from medium to small; a bare
    // file name is made a media-server URL; null for other sizes or when there is none.
    QString imageUrlForSize(int size) const;

    QString ref() const;
    void setRef(const QString &ref);
    QString largeUrl() const;
    void setLargeUrl(const QString &url);
    QString mediumUrl() const;
    void setMediumUrl(const QString &url);
    QString smallUrl() const;
    void setSmallUrl(const QString &url);

    QString description() const;

    // {"large": {"url": ...}, "medium": ..., "small": ...} for the sizes it has.
    QVariantMap asDictionary() const;

    QString archiveClassName() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

private:
    mutable QMutex _lock;
    QString _ref;
    QString _largeUrl;
    QString _mediumUrl;
    QString _smallUrl;
};

Q_DECLARE_METATYPE(ZVImagePtr)
