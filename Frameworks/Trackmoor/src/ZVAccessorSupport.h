#pragma once

// Small helpers shared by the area accessors' request operations and answer handlers.

#include "TrackmoorLogging.h"
#include "ZVCache.h"
#include "ZVObject.h"

#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"
#include "foundation/XmlNode.h"

#include <QString>
#include <QVariantList>

namespace ZVAccessorSupport {

// A base-URL setting ("defaultUrl", "apiUrl", "secureUrl", "dataUrl") or another store
// setting ("currencyId") as text.
inline QString setting(const QString &key)
{
    return zv::UserDefaults::standard().stringForKey(key);
}

// The object of class T for an element: through the cache (refreshed when validate is set)
// when useCache is set, else a new object read with the flag. An element the cache cannot
// key (no "id") is read as a new object outside the cache.
template<class T>
std::shared_ptr<T> objectFor(const zv::XmlNode &element, bool useCache, bool validate)
{
    if (useCache) {
        if (std::shared_ptr<T> object
            = ZVCache::sharedInstance().objectForElement<T>(element, validate))
            return object;
    }
    return ZVCacheable::create<T>(element, false);
}

// The element nodes an XPath finds below node whose name is name; empty when the query
// fails (the failure is logged under handler).
inline QList<zv::XmlNode> nodesNamed(const zv::XmlNode &node, const QString &xpath,
                                     const QString &name, const QString &className,
                                     const QString &handler)
{
    QList<zv::XmlNode> matching;
    if (node.isNull())
        return matching;
    zv::Error error;
    const QList<zv::XmlNode> nodes = node.nodesForXPath(xpath, &error);
    if (!error.isNull()) {
        ZV_LOG_CLASS(lcTrackmoor, className, handler, error.localizedDescription());
        return matching;
    }
    for (const zv::XmlNode &found : nodes)
        if (found.isElement() && found.name() == name)
            matching.append(found);
    return matching;
}

// The child elements named name; empty for a null node.
inline QList<zv::XmlNode> children(const zv::XmlNode &node, const QString &name)
{
    return node.isNull() ? QList<zv::XmlNode>() : node.childElements(name);
}

template<class T>
QVariantList objectList(const QList<zv::XmlNode> &elements, bool useCache, bool validate)
{
    QVariantList list;
    list.reserve(elements.size());
    for (const zv::XmlNode &element : elements)
        list.append(zvObjectVariant(objectFor<T>(element, useCache, validate)));
    return list;
}

} // namespace ZVAccessorSupport

namespace ZVAccessorSupport {

// The identifier of an argument as the unsigned decimal text of the URL templates.
template<class T>
QString identifierText(const std::shared_ptr<T> &object)
{
    return QString::number(object ? quint64(object->identifier()) : quint64(0));
}

} // namespace ZVAccessorSupport
