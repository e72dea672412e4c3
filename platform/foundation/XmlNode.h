#pragma once

#include "Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>

struct _xmlNode;
struct _xmlDoc;

namespace zv {

// One node of an XmlDocument (element, attribute, text, ...). A handle: copies refer to the
// same node and keep its document alive. A default-constructed node is null. A document and
// its nodes are used by one thread at a time.
class XmlNode
{
public:
    enum class Kind { Null, Document, Element, Attribute, Text, CData, Comment, Other };

    XmlNode() = default;

    bool isNull() const { return _node == nullptr; }
    explicit operator bool() const { return !isNull(); }
    Kind kind() const;
    bool isElement() const { return kind() == Kind::Element; }

    // The element's or attribute's name as written, with its prefix if any; empty otherwise.
    QString name() const;
    // The name without its prefix.
    QString localName() const;
    // Whether name() is this text (UTF-8), without copying the name.
    bool isNamed(std::string_view name) const;
    // The element's name (UTF-8, in place) when it has no prefix; empty otherwise. Valid as
    // long as the document lives. For tests against many names in a row.
    std::string_view unprefixedName() const;

    // The value of the element's attribute; a null QString when it has none of that name.
    QString attribute(const QString &name) const;
    // The same for a UTF-8 name (no conversion of the name; inline, so that a literal's length
    // is known where it is written).
    QString attribute(const char *name) const
    {
        return name ? attribute(std::string_view(name), name) : QString();
    }
    bool hasAttribute(const QString &name) const;

    // How a text is read in place (UTF-8, valid as long as the document lives), for callers
    // that read a number or compare with a fixed text without making a QString. Text: *text
    // is the whole value. Missing: there is no such attribute. Other: the value has a shape
    // that only attribute() or stringValue() read (several text nodes, child elements, values
    // a DTD supplies); *text is left alone.
    enum class InPlace { Text, Missing, Other };
    InPlace attributeInPlace(std::string_view name, std::string_view *text) const;
    InPlace attributeInPlace(const char *name, std::string_view *text) const
    {
        return name ? attributeInPlace(std::string_view(name), text) : InPlace::Missing;
    }
    // The string value in place: an element with no children or with one text child.
    InPlace stringValueInPlace(std::string_view *text) const;
    QStringList attributeNames() const;

    // The string value: the text of the node and all its descendants (an attribute's value).
    QString stringValue() const;

    // The child elements, or those with the given name.
    QList<XmlNode> childElements() const;
    class ChildElementRange;
    // The child elements in order without a list: one handle steps from one to the next, so
    // a copy of the handle is what outlives the step.
    ChildElementRange eachChildElement() const;
    // The first child element; null when there is none.
    XmlNode firstChildElement() const;
    // Moves the handle to its next sibling element; false (and null) when there is none.
    bool toNextSiblingElement();
    QList<XmlNode> childElements(const QString &name) const;
    // The first child element with that name; null when there is none.
    XmlNode firstChildElement(const QString &name) const;
    // The descendant elements (the node itself not included) with that name and no
    // namespace, in document order: what the XPath ".//name" finds, without an XPath run.
    QList<XmlNode> descendantElements(std::string_view name) const;
    // The first of those; null when there is none. The walk ends at the first match.
    XmlNode firstDescendantElement(std::string_view name) const;
    // The parent node (the document node for the root element); null for the document.
    XmlNode parent() const;

    // Evaluates an XPath 1.0 expression with this node as context; the result's nodes in
    // document order. An expression that does not yield a node set gives an empty list; one
    // that does not compile gives an empty list and fills *error.
    QList<XmlNode> nodesForXPath(const QString &expression, Error *error = nullptr) const;

    // The node written out as markup.
    QString xmlString() const;

    bool operator==(const XmlNode &other) const { return _node == other._node; }
    bool operator!=(const XmlNode &other) const { return _node != other._node; }

private:
    friend class XmlDocument;
    // attribute(name): nulTerminated is the same name, for libxml2's look-up.
    QString attribute(std::string_view name, const char *nulTerminated) const;
    QList<XmlNode> descendantElements(std::string_view name, qsizetype limit) const;
    XmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode *node)
        : _document(std::move(document))
        , _node(node)
    {}

    std::shared_ptr<_xmlDoc> _document;
    _xmlNode *_node = nullptr;
};

class XmlNode::ChildElementRange
{
public:
    class iterator
    {
    public:
        explicit iterator(XmlNode node = {})
            : _node(std::move(node))
        {}
        const XmlNode &operator*() const { return _node; }
        const XmlNode *operator->() const { return &_node; }
        iterator &operator++()
        {
            _node.toNextSiblingElement();
            return *this;
        }
        bool operator==(const iterator &other) const { return _node == other._node; }
        bool operator!=(const iterator &other) const { return _node != other._node; }

    private:
        XmlNode _node;
    };

    explicit ChildElementRange(XmlNode first)
        : _first(std::move(first))
    {}
    iterator begin() const { return iterator(_first); }
    iterator end() const { return iterator(); }

private:
    XmlNode _first;
};

inline XmlNode::ChildElementRange XmlNode::eachChildElement() const
{
    return ChildElementRange(firstChildElement());
}

} // namespace zv
