#include "XmlNode.h"

#include "XmlDocument.h"

#include <libxml/xmlstring.h> // before dict.h, which uses xmlChar

#include <libxml/dict.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <limits>

namespace zv {

namespace {

// How far ahead of a sibling the walk fetches memory, in bytes (see toNextSiblingElement).
constexpr std::uintptr_t kXmlNodePrefetchDistance = 1024;

// Text from libxml2; an empty value stays a non-null empty QString.
QString fromXmlChar(const xmlChar *text)
{
    if (!text)
        return {};
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(text));
    return result.isNull() ? QStringLiteral("") : result;
}

// Takes over a string that libxml2 allocated.
QString takeXmlChar(xmlChar *text)
{
    const QString result = fromXmlChar(text);
    if (text)
        xmlFree(text);
    return result;
}

QString qualifiedName(const xmlChar *name, const xmlNs *ns)
{
    QString local = fromXmlChar(name);
    if (ns && ns->prefix)
        return fromXmlChar(ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// Whether a NUL-terminated libxml2 text equals expected, without measuring it first (most
// comparisons fail at the first byte).
bool sameText(const xmlChar *text, std::string_view expected)
{
    if (!text)
        return false;
    for (const char c : expected) {
        if (*text != xmlChar(c) || !*text)
            return false;
        ++text;
    }
    return *text == 0;
}

// Whether an element's or attribute's name with its prefix (see name()) is name.
bool hasQualifiedName(const xmlNode *node, std::string_view name)
{
    const xmlNs *ns = node->ns;
    if (!ns || !ns->prefix)
        return sameText(node->name, name);
    const std::string_view prefix(reinterpret_cast<const char *>(ns->prefix));
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix
           && name[prefix.size()] == ':' && sameText(node->name, name.substr(prefix.size() + 1));
}

// The text of a node whose only child is one text (or CDATA) node, read in place; null
// when the node has another shape.
const xmlChar *onlyText(const xmlNode *node)
{
    const xmlNode *child = node->children;
    if (child && !child->next
        && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE))
        return child->content;
    return nullptr;
}

} // namespace

XmlNode::Kind XmlNode::kind() const
{
    if (!_node)
        return Kind::Null;
    switch (_node->type) {
    case XML_ELEMENT_NODE:
        return Kind::Element;
    case XML_ATTRIBUTE_NODE:
        return Kind::Attribute;
    case XML_TEXT_NODE:
        return Kind::Text;
    case XML_CDATA_SECTION_NODE:
        return Kind::CData;
    case XML_COMMENT_NODE:
        return Kind::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return Kind::Document;
    default:
        return Kind::Other;
    }
}

QString XmlNode::name() const
{
    const Kind k = kind();
    if (k != Kind::Element && k != Kind::Attribute)
        return {};
    return qualifiedName(_node->name, _node->ns);
}

QString XmlNode::localName() const
{
    const Kind k = kind();
    if (k != Kind::Element && k != Kind::Attribute)
        return {};
    return fromXmlChar(_node->name);
}

bool XmlNode::isNamed(std::string_view name) const
{
    return _node && (_node->type == XML_ELEMENT_NODE || _node->type == XML_ATTRIBUTE_NODE)
           && hasQualifiedName(_node, name);
}

std::string_view XmlNode::unprefixedName() const
{
    if (!_node || (_node->type != XML_ELEMENT_NODE && _node->type != XML_ATTRIBUTE_NODE)
        || !_node->name || (_node->ns && _node->ns->prefix))
        return {};
    return std::string_view(reinterpret_cast<const char *>(_node->name));
}

QString XmlNode::attribute(const QString &name) const
{
    if (!isElement())
        return {};
    return attribute(name.toUtf8().constData());
}

QString XmlNode::attribute(std::string_view name, const char *nulTerminated) const
{
    std::string_view text;
    switch (attributeInPlace(name, &text)) {
    case InPlace::Text:
        return text.empty() ? QStringLiteral("")
                            : QString::fromUtf8(text.data(), qsizetype(text.size()));
    case InPlace::Missing:
        return {};
    case InPlace::Other:
        break;
    }
    return takeXmlChar(xmlGetProp(_node, reinterpret_cast<const xmlChar *>(nulTerminated)));
}

XmlNode::InPlace XmlNode::attributeInPlace(std::string_view wanted, std::string_view *text) const
{
    if (!isElement())
        return InPlace::Missing;
    // The common shapes read in place; everything else as libxml2 answers it.
    for (const xmlAttr *attr = _node->properties; attr; attr = attr->next) {
        if (attr->ns || !sameText(attr->name, wanted))
            continue;
        if (!attr->children) {
            *text = {};
            return InPlace::Text;
        }
        if (const xmlChar *value = onlyText(reinterpret_cast<const xmlNode *>(attr))) {
            *text = std::string_view(reinterpret_cast<const char *>(value));
            return InPlace::Text;
        }
        return InPlace::Other;
    }
    // Not among the element's own: a DTD may still supply a default (or a namespaced
    // attribute of that name answer), which xmlGetProp finds.
    const xmlDoc *doc = _node->doc;
    if (doc && (doc->intSubset || doc->extSubset))
        return InPlace::Other;
    for (const xmlAttr *attr = _node->properties; attr; attr = attr->next)
        if (attr->ns && sameText(attr->name, wanted))
            return InPlace::Other;
    return InPlace::Missing;
}

bool XmlNode::hasAttribute(const QString &name) const
{
    return !attribute(name).isNull();
}

QStringList XmlNode::attributeNames() const
{
    QStringList names;
    if (!isElement())
        return names;
    for (xmlAttr *attr = _node->properties; attr; attr = attr->next)
        names += qualifiedName(attr->name, attr->ns);
    return names;
}

QString XmlNode::stringValue() const
{
    if (!_node)
        return {};
    if (_node->type == XML_ELEMENT_NODE) {
        if (!_node->children)
            return QStringLiteral("");
        if (const xmlChar *text = onlyText(_node))
            return fromXmlChar(text);
    }
    QString value = takeXmlChar(xmlNodeGetContent(_node));
    return value.isNull() ? QStringLiteral("") : value;
}

XmlNode::InPlace XmlNode::stringValueInPlace(std::string_view *text) const
{
    if (!_node || _node->type != XML_ELEMENT_NODE)
        return InPlace::Other;
    if (!_node->children) {
        *text = {};
        return InPlace::Text;
    }
    if (const xmlChar *value = onlyText(_node)) {
        *text = std::string_view(reinterpret_cast<const char *>(value));
        return InPlace::Text;
    }
    return InPlace::Other;
}

QList<XmlNode> XmlNode::childElements() const
{
    QList<XmlNode> children;
    if (!_node || kind() == Kind::Attribute)
        return children;
    qsizetype count = 0;
    for (xmlNode *child = _node->children; child; child = child->next)
        count += child->type == XML_ELEMENT_NODE;
    children.reserve(count);
    for (xmlNode *child = _node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children += XmlNode(_document, child);
    }
    return children;
}

QList<XmlNode> XmlNode::childElements(const QString &name) const
{
    QList<XmlNode> children;
    if (!_node || kind() == Kind::Attribute)
        return children;
    const QByteArray utf8 = name.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    for (xmlNode *child = _node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && hasQualifiedName(child, wanted))
            children += XmlNode(_document, child);
    }
    return children;
}

XmlNode XmlNode::firstChildElement() const
{
    if (!_node || kind() == Kind::Attribute)
        return {};
    for (xmlNode *child = _node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return XmlNode(_document, child);
    }
    return {};
}

bool XmlNode::toNextSiblingElement()
{
    if (!_node)
        return false;
    xmlNode *next = _node->next;
    while (next && next->type != XML_ELEMENT_NODE)
        next = next->next;
    if (next) {
        // The parser allocates nodes in document order, mostly one after another: a walk
        // over siblings (and what it reads of each) goes up the heap, a few hundred bytes a
        // step. Fetching the bytes a few steps ahead hides the misses of the walk over a
        // tree too large for the processor's cache (a hint: nothing there is read).
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(next)
                                     + kXmlNodePrefetchDistance;
        for (std::uintptr_t line = 0; line < 4; ++line)
            __builtin_prefetch(reinterpret_cast<const void *>(ahead + line * 64));
    }
    _node = next;
    if (!next)
        _document.reset();
    return next != nullptr;
}

XmlNode XmlNode::firstChildElement(const QString &name) const
{
    if (!_node || kind() == Kind::Attribute)
        return {};
    const QByteArray utf8 = name.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    for (xmlNode *child = _node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && hasQualifiedName(child, wanted))
            return XmlNode(_document, child);
    }
    return {};
}

QList<XmlNode> XmlNode::descendantElements(std::string_view name) const
{
    return descendantElements(name, std::numeric_limits<qsizetype>::max());
}

XmlNode XmlNode::firstDescendantElement(std::string_view name) const
{
    const QList<XmlNode> found = descendantElements(name, 1);
    return found.isEmpty() ? XmlNode() : found.first();
}

QList<XmlNode> XmlNode::descendantElements(std::string_view name, qsizetype limit) const
{
    QList<XmlNode> found;
    if (!_node || kind() == Kind::Attribute)
        return found;
    // The parser keeps every element name of the document in its dictionary: a name the
    // dictionary lacks names no element, and the walk is spared.
    if (const xmlDoc *doc = _document.get(); doc && doc->dict && name.size() < 1024) {
        const xmlNode *root = xmlDocGetRootElement(doc);
        if (root && xmlDictOwns(doc->dict, root->name) == 1
            && !xmlDictExists(doc->dict, reinterpret_cast<const xmlChar *>(name.data()),
                              int(name.size())))
            return found;
    }
    // Depth first, in document order, without recursion.
    xmlNode *node = _node->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE && !node->ns && sameText(node->name, name)) {
            found += XmlNode(_document, node);
            if (found.size() >= limit)
                break;
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next && node != _node)
            node = node->parent;
        if (!node || node == _node)
            break;
        node = node->next;
    }
    return found;
}

XmlNode XmlNode::parent() const
{
    if (!_node || !_node->parent)
        return {};
    return XmlNode(_document, _node->parent);
}

QList<XmlNode> XmlNode::nodesForXPath(const QString &expression, Error *error) const
{
    if (!_node) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_INTERNAL_ERROR,
                                            QStringLiteral("No context node for the query"));
        return {};
    }
    return XmlDocument(_document).nodesForXPath(expression, *this, error);
}

QString XmlNode::xmlString() const
{
    if (!_node)
        return {};
    xmlBuffer *buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    if (kind() == Kind::Document) {
        for (xmlNode *child = _node->children; child; child = child->next)
            xmlNodeDump(buffer, _document.get(), child, 0, 0);
    } else {
        xmlNodeDump(buffer, _document.get(), _node, 0, 0);
    }
    const QString text = fromXmlChar(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return text;
}

} // namespace zv
