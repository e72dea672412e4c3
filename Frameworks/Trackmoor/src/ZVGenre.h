#pragma once

#include "ZVContainer.h"

// A genre of the store; the user may hide it in the source list.
class ZVGenre : public ZVContainer
{
public:
    ZVGenre();
    explicit ZVGenre(zv::KeyedUnarchiver &coder);
    ~ZVGenre() override;

    // The container's initialisation; a genre read from an answer is never hidden.
    void initWithElement(const zv::XmlNode &element, bool useCache) override;
    // True when it has features.
    bool isComplete() const override;

    bool isHidden() const;
    void setIsHidden(bool hidden);

    QVariantMap asDictionary(bool shallow) const override;
    QVariant valueForKey(const QString &key) const override;

    ZVGenrePtr copy() const { return std::static_pointer_cast<ZVGenre>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    bool _isHidden = false;
};

Q_DECLARE_METATYPE(ZVGenrePtr)
