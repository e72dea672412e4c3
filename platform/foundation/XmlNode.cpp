#include "XmlNode.h"

#include "XmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace zv {

namespace {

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

QString XmlNode::attribute(const QString &name) const
{
    if (!isElement())
        return {};
    const QByteArray key = name.toUtf8();
    return takeXmlChar(xmlGetProp(_node, reinterpret_cast<const xmlChar *>(key.constData())));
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
    QString value = takeXmlChar(xmlNodeGetContent(_node));
    return value.isNull() ? QStringLiteral("") : value;
}

QList<XmlNode> XmlNode::childElements() const
{
    QList<XmlNode> children;
    if (!_node || kind() == Kind::Attribute)
        return children;
    for (xmlNode *child = _node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children += XmlNode(_document, child);
    }
    return children;
}

QList<XmlNode> XmlNode::childElements(const QString &name) const
{
    QList<XmlNode> children;
    for (const XmlNode &child : childElements()) {
        if (child.name() == name)
            children += child;
    }
    return children;
}

XmlNode XmlNode::firstChildElement(const QString &name) const
{
    for (const XmlNode &child : childElements()) {
        if (child.name() == name)
            return child;
    }
    return {};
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
