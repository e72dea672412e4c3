#pragma once

#include "ZVCacheable.h"
#include "ZVImage.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

class ZVObject;

// One class's share of a walk over an element's children. The classes of a chain share one
// walk (ZVObject::readChildElements): every child is offered to each class's reader, which
// takes the names it knows and only gathers what it reads; each class stores what it
// gathered after the walk, parents first, as if each class had walked on its own.
class ZVChildElementReader
{
public:
    // name: the child's name when it has no prefix, else empty.
    virtual void readChild(std::string_view name, const zv::XmlNode &child) = 0;

protected:
    ~ZVChildElementReader() = default;
};

// The application's of-interest relevance (0 not computed, 1 no, 2 yes). The store client
// keeps the value; the application installs a hook that computes relevance and setRelevance
// for its classes (through storedRelevance / setStoredRelevance), on the main thread only.
// Copies, made on any thread, take the stored value and leave the hook alone.
class ZVRelevanceHook
{
public:
    virtual ~ZVRelevanceHook();
    virtual int relevance(const ZVObject &object) = 0;
    virtual void setRelevance(ZVObject &object, int relevance) = 0;
};

// Base of every catalogue object read from store answers: name, images by reference name,
// the artwork loaded for display and the of-interest relevance. Identity is the exact class
// and the store identifier.
class ZVObject : public ZVCacheable
{
public:
    ZVObject();
    explicit ZVObject(zv::KeyedUnarchiver &coder);
    ~ZVObject() override;

    // An object of class T read from an item dictionary (initWithDictionary:); not cached.
    template<class T>
    static std::shared_ptr<T> fromDictionary(const QVariantMap &dictionary)
    {
        auto object = std::make_shared<T>();
        object->readDictionary(dictionary);
        return object;
    }

    void initWithElement(const zv::XmlNode &element, bool useCache) override;
    // Reads "name" and "image" children; a refresh adds sizes and references, never removes.
    void validateForElement(const zv::XmlNode &element) override;

    QString name() const;
    void setName(const QString &name);

    // Through the application's hook when one is installed, else the stored value.
    int relevance() const;
    void setRelevance(int relevance);
    int storedRelevance() const;
    void setStoredRelevance(int relevance);
    static void setRelevanceHook(std::shared_ptr<ZVRelevanceHook> hook);
    static std::shared_ptr<ZVRelevanceHook> relevanceHook();

    QHash<QString, ZVImagePtr> images() const;
    void setImages(const QHash<QString, ZVImagePtr> &images);
    bool hasImages() const;
    ZVImagePtr imageForRef(const QString &ref) const;
    QImage displayImage() const;
    void setDisplayImage(const QImage &image);
    QImage smallDisplayImage() const;
    void setSmallDisplayImage(const QImage &image);

    // "Object", "Track", "Release", "Chart", "Label", "Artist", or a feature's own type.
    virtual QString type() const;

    // Same object, or numerically equal identifiers.
    bool isEqualToObject(const ZVObject &other) const;
    // Same object, or the same class exactly and equal identifiers.
    bool isEqual(const ZVObject *other) const;
    static bool isEqual(const ZVObjectPtr &a, const ZVObjectPtr &b);
    // Agrees with isEqual: identifier and class name.
    size_t hash() const;

    // Pasteboard texts and the store web page.
    virtual QString copyText() const;
    virtual QUrl linkURL() const;
    virtual QString linkHTML() const;

    // Artwork already in the shared URL cache for a reference (falling back to "default"),
    // without any network; null when there is none.
    virtual QImage cachedImageForRef(const QString &ref) const;
    // The URL cachedImageForRef reads the artwork of; empty when the object names none.
    QString cachedImageUrlForRef(const QString &ref) const;

    // The crate-sharing item dictionary.
    virtual QVariantMap asDictionary(bool shallow) const;

    // Key-value access for sorting, tables and filters. Objects come back as
    // std::shared_ptr<zv::Archivable> in the QVariant (zv::archivableCast), lists as
    // QVariantList; an unknown key gives a null QVariant.
    virtual QVariant valueForKey(const QString &key) const;
    QVariant valueForKeyPath(const QString &keyPath) const;

    ZVObjectPtr copy() const { return std::static_pointer_cast<ZVObject>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

    // Reads an item dictionary into this object (each class reads its parent's keys first).
    virtual void readDictionary(const QVariantMap &dictionary);

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

    // Walks the element's children once, offering each to every reader in order.
    static void readChildElements(const zv::XmlNode &element,
                                  std::initializer_list<ZVChildElementReader *> readers);

    // What this class reads of an element's children ("name" and "image"), for a walk shared
    // with a subclass; storeObjectChildren stores it as validateForElement does.
    class ObjectChildren final : public ZVChildElementReader
    {
    public:
        void readChild(std::string_view name, const zv::XmlNode &child) override;

    private:
        friend class ZVObject;
        bool _hasName = false;
        QString _name;
        QList<zv::XmlNode> _imageElements;
    };
    void storeObjectChildren(const ObjectChildren &children);
    // The same, with fieldLock() held by the caller.
    void storeObjectChildrenLocked(const ObjectChildren &children);

    // The "%@%@/%@" page of a path setting and an identifier.
    static QUrl storePageURL(const QString &pathSetting, const std::optional<qint64> &identifier);
    // "<a href=\"url\">text</a>" with both escaped.
    static QString anchor(const QUrl &url, const QString &text);

private:
    QString _name;
    int _relevance = 0;
    // Images by reference name, in the order first stored. An object has a handful of sizes
    // and thousands of objects are cached: a flat list costs a fraction of a hash.
    using ImageEntry = std::pair<QString, ZVImagePtr>;
    QList<ImageEntry> _images;
    const ImageEntry *findImageLocked(const QString &ref) const;
    void storeImageLocked(const QString &ref, ZVImagePtr image);
    // The images as an archive's or a key's dictionary.
    QVariantMap imagesMapLocked() const;
    QImage _displayImage;
    QImage _smallDisplayImage;
};

// Model objects in QVariants and back (as std::shared_ptr<zv::Archivable>).
template<class T>
QVariant zvObjectVariant(const std::shared_ptr<T> &object)
{
    return zv::archivableVariant(object);
}
template<class T>
std::shared_ptr<T> zvObjectFromVariant(const QVariant &value)
{
    return zv::archivableCast<T>(value);
}
template<class T>
QVariantList zvObjectVariantList(const QList<std::shared_ptr<T>> &objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const auto &object : objects)
        list.append(zv::archivableVariant(object));
    return list;
}

// Internal helpers of the model classes.
namespace ZVModel {
// The first performer or other object of a list equal to object.
template<class T>
bool containsEqual(const QList<std::shared_ptr<T>> &list, const ZVObject &object)
{
    for (const auto &held : list)
        if (held && held->isEqual(&object))
            return true;
    return false;
}
// Item dictionaries of a list of objects.
template<class T>
QVariantList dictionaries(const QList<std::shared_ptr<T>> &objects, bool shallow)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const auto &object : objects)
        if (object)
            list.append(object->asDictionary(shallow));
    return list;
}
// A JSON number that is a whole 64-bit value.
bool integerFromJson(const QVariant &value, qint64 *out);
bool isString(const QVariant &value);
bool isMap(const QVariant &value);
bool isList(const QVariant &value);
QVariant optionalNumber(const std::optional<double> &value);
std::optional<double> optionalNumberFromVariant(const QVariant &value);
// A number object, or "$null" when there is none.
void encodeOptionalNumber(zv::KeyedArchiver &coder, const std::optional<double> &value,
                          const QString &key);
} // namespace ZVModel

Q_DECLARE_METATYPE(ZVObjectPtr)
