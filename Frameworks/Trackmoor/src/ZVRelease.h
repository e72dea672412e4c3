/*
 * Declares a track container with three values of its own and the overrides that carry them
 * through XML, copies and archives. A field added here also needs its line in
 * validateForElement(), copyFieldsTo(), encodeWithCoder() and the decoding constructor, or it is
 * lost on that path.
 */
#pragma once

#include "ZVTrackContainer.h"

// A release: a group of tracks sold together.
class ZVRelease : public ZVTrackContainer
{
public:
    ZVRelease();
    explicit ZVRelease(zv::KeyedUnarchiver &coder);
    ~ZVRelease() override;

    // The container's reading, then "discount", "catalogNumber" and the attribute
    // "exclusive".
    void validateForElement(const zv::XmlNode &element) override;

    QString type() const override;

    bool exclusive() const;
    void setExclusive(bool exclusive);
    double discount() const;
    void setDiscount(double discount);
    QString catalogNumber() const;
    void setCatalogNumber(const QString &catalogNumber);

    QString copyText() const override;
    QString linkHTML() const override;
    QUrl linkURL() const override;

    QVariantMap asDictionary(bool shallow) const override;
    QVariant valueForKey(const QString &key) const override;

    // The unchecked cast relies on makeEmpty() creating a ZVRelease, so a subclass has to override
    // makeEmpty() with its own type.
    ZVReleasePtr copy() const { return std::static_pointer_cast<ZVRelease>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    bool _exclusive = false;
    double _discount = 0.0;
    QString _catalogNumber;
};

Q_DECLARE_METATYPE(ZVReleasePtr)
