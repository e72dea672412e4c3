#pragma once

#include "TrackmoorConstants.h"

#include "foundation/Error.h"
#include "foundation/HttpClient.h"
#include "foundation/XmlNode.h"

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The request context of an accessor: a dictionary of what one request needs and what its
// answers left behind, shared by the accessor and its copies for other pages (so they share
// the request, its handler, operation name, error code and counts). Guarded by its own lock:
// the main thread may read counts while a worker writes them.
//
// The "result" entry is an XML element for XML answers (resultElement(); it does not fit in
// a QVariant) and the parsed value for JSON answers (value(kContextResultKey)).
class ZVRequestContext
{
public:
    ZVRequestContext() = default;
    ZVRequestContext(const ZVRequestContext &) = delete;
    ZVRequestContext &operator=(const ZVRequestContext &) = delete;

    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void removeValue(const QString &key);
    bool contains(const QString &key) const;
    // A copy of every entry (the XML result element left out).
    QVariantMap values() const;

    zv::HttpRequest request() const;
    void setRequest(const zv::HttpRequest &request);
    QString selector() const;
    QString operation() const;
    // The request's own error code; 0 when none was written.
    int errorCode() const;
    // The number under key; fallback when absent.
    int intValue(const QString &key, int fallback = 0) const;

    // The envelope's "result" element, or the root element of a generic request.
    zv::XmlNode resultElement() const;
    void setResultElement(const zv::XmlNode &element);

private:
    mutable QMutex _mutex;
    QVariantMap _values;
    zv::XmlNode _resultElement;
};
