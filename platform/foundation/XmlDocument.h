#pragma once

#include "Error.h"
#include "XmlNode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct _xmlDoc;

namespace zv {

// Domain of XML parse and XPath failures; the code is libxml2's error number.
inline const QString kXMLParserErrorDomain = QStringLiteral("NSXMLParserErrorDomain");

// What the XML layer accepts of one document; more is refused with XML_ERR_USER_STOP in
// kXMLParserErrorDomain before the parser sees it (the parser is quadratic in the
// attributes of one element).
struct XmlLimits
{
    qsizetype maxBytes = 64 * 1024 * 1024;
    int maxAttributesPerElement = 1024;
    int maxNameLength = 1024;
};

// An XML (or HTML) document parsed with libxml2 and queried with XPath 1.0.
// XML is read in recovery mode: malformed markup is repaired, not rejected. Nothing is
// fetched from the network, external entities are not substituted and no DTD is loaded;
// an XML document that declares entities is refused (reading its text would expand them).
// A document is a handle (copies share it); it may be used from any thread, by one thread
// at a time.
class XmlDocument
{
public:
    XmlDocument() = default;

    // Parses XML. When nothing can be made of the bytes (empty, no element at all) the
    // result is null and *error tells why.
    static XmlDocument fromData(const QByteArray &data, Error *error = nullptr,
                                const XmlLimits &limits = {});
    // Parses HTML with libxml2's HTML parser (always lenient). encoding names the
    // character set when the bytes do not declare one (default: what the parser detects,
    // else ISO-8859-1).
    static XmlDocument fromHtml(const QByteArray &data, const char *encoding = nullptr,
                                Error *error = nullptr, const XmlLimits &limits = {});

    bool isNull() const { return !_document; }
    explicit operator bool() const { return !isNull(); }

    XmlNode rootElement() const;
    // The document node itself (context of absolute paths).
    XmlNode documentNode() const;

    // Evaluates an XPath 1.0 expression with the document (or contextNode, when given) as
    // context; see XmlNode::nodesForXPath.
    QList<XmlNode> nodesForXPath(const QString &expression, Error *error = nullptr) const;
    QList<XmlNode> nodesForXPath(const QString &expression, const XmlNode &contextNode,
                                 Error *error = nullptr) const;

    // The document written out as XML.
    QByteArray xmlData() const;

private:
    friend class XmlNode;
    explicit XmlDocument(std::shared_ptr<_xmlDoc> document)
        : _document(std::move(document))
    {}
    std::shared_ptr<_xmlDoc> _document;
};

} // namespace zv
