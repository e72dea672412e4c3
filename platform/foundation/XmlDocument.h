#pragma once

#include "Error.h"
#include "XmlNode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

#include <memory>

struct _xmlDoc;

namespace zv {

// Domain of XML parse and XPath failures; the code is libxml2's error number.
inline constexpr QLatin1StringView kXMLParserErrorDomain{"NSXMLParserErrorDomain"};

// What the XML layer accepts of one document; more is refused with XML_ERR_USER_STOP in
// kXMLParserErrorDomain before the parser sees it (the parser is quadratic in the
// attributes of one element).
struct XmlLimits
{
    qsizetype maxBytes = 64 * 1024 * 1024;
    int maxAttributesPerElement = 1024;
    int maxNameLength = 1024;
};

// A start tag met by XmlDocument::leadingStartTags: the element's local name, its depth (the
// root element's is 1) and its attributes (local name and value) in the order written.
struct XmlStartTag
{
    QString name;
    int depth = 0;
    QList<std::pair<QString, QString>> attributes;

    bool hasAttribute(const QString &attributeName) const;
    // The attribute's value; empty when absent.
    QString attribute(const QString &attributeName) const;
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

    // Reads XML from the start only as far as the start tag of the first element named
    // stopName at stopDepth, building nothing, and answers the start tags met until then,
    // that one last. Empty when the first maxBytes bytes hold no such tag, or are refused
    // as fromData() would refuse them. A look at the head of a long answer before it is
    // parsed whole; the whole parse still decides what the answer is.
    static QList<XmlStartTag> leadingStartTags(const QByteArray &data, QByteArrayView stopName,
                                               int stopDepth, qsizetype maxBytes = 16384);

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
