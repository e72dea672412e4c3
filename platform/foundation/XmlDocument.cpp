#include "XmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

namespace zv {

namespace {

void ignoreGenericError(void *, const char *, ...) {}

// Sets libxml2 up once, and keeps its messages off stderr on this thread: failures are
// reported through the parser context and the XPath context instead.
void prepareLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    xmlSetGenericErrorFunc(nullptr, &ignoreGenericError);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

Error errorFrom(const xmlError *error, int fallbackCode, const QString &fallbackText)
{
    int code = fallbackCode;
    QString text = fallbackText;
    if (error && error->code != XML_ERR_OK) {
        code = error->code;
        if (error->message) {
            text = QString::fromUtf8(error->message).trimmed();
            if (error->line > 0)
                text = QStringLiteral("Line %1: %2").arg(error->line).arg(text);
        }
    }
    return Error::withDescription(kXMLParserErrorDomain, code, text);
}

Error refusal(const QString &text)
{
    return Error::withDescription(kXMLParserErrorDomain, XML_ERR_USER_STOP, text);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first c in [p, end), or null. Most spans between tags and most quoted values are
// short: a plain loop finds those sooner than a call to memchr.
const char *findBoundsByte(const char *p, const char *end, char c)
{
    const char *const shortEnd = end - p > 24 ? p + 24 : end;
    for (; p < shortEnd; ++p)
        if (*p == c)
            return p;
    return p < end ? static_cast<const char *>(std::memchr(p, c, size_t(end - p))) : nullptr;
}

// The bytes that end a run of name characters inside a tag (see checkBounds).
constexpr auto kBoundsSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {'>', '"', '\'', '=', ' ', '\t', '\n', '\r', '/', '<'})
        special[c] = true;
    return special;
}();

// One linear pass over the markup before libxml2 parses it: the document's size, the
// attributes of each tag, the length of element and attribute names, and entity
// declarations. Comments, CDATA sections and processing instructions are skipped; quoted
// attribute values are skipped too, so a '>' inside one does not end its tag. Runs over raw
// bytes (text and quoted values are jumped with memchr/memmem).
bool checkBounds(const QByteArray &data, const XmlLimits &limits, bool refuseEntities,
                 QString &problem)
{
    if (data.size() > limits.maxBytes) {
        problem = QStringLiteral("The document is too large (%1 bytes, at most %2).")
                      .arg(data.size())
                      .arg(limits.maxBytes);
        return false;
    }
    const char *p = data.constData();
    const char *const end = p + data.size();
    auto startsWith = [&](const char *at, std::string_view text) {
        return size_t(end - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
    };
    auto skipPast = [&](const char *from, std::string_view text) -> const char * {
        const void *at = memmem(from, size_t(end - from), text.data(), text.size());
        return at ? static_cast<const char *>(at) + text.size() : end;
    };
    auto nameTooLong = [&] {
        problem = QStringLiteral("The document holds a name longer than %1 characters.")
                      .arg(limits.maxNameLength);
        return false;
    };
    while (p < end) {
        p = findBoundsByte(p, end, '<');
        if (!p)
            break;
        ++p;
        // Most '<' open a tag: only '!' and '?' need the comparisons below.
        if (p < end && (*p == '!' || *p == '?')) {
            if (startsWith(p, "!--")) {
                p = skipPast(p + 3, "-->");
            } else if (startsWith(p, "![CDATA[")) {
                p = skipPast(p + 8, "]]>");
            } else if (*p == '?') {
                p = skipPast(p + 1, "?>");
            } else if (refuseEntities && startsWith(p, "!ENTITY")) {
                // A declaration; an internal subset's own declarations are met one by one.
                problem = QStringLiteral("The document declares entities, which are not "
                                         "accepted.");
                return false;
            }
            continue;
        }
        // A tag starts with a name (or '/' and one); a lone '<' in HTML text is no tag.
        if (p >= end)
            break;
        const auto first = static_cast<unsigned char>(*p);
        if (!(isAsciiLetter(first) || first == '_' || first == ':' || first == '/'
              || first >= 0x80))
            continue;
        // The tag's name, then attributes up to the '>' outside quoted values. Values
        // (quoted or, in HTML, bare) are not names and may be long.
        int attributes = 0;
        qsizetype nameLength = 0;
        enum class In { Names, AfterEquals, Bare } in = In::Names;
        while (p < end) {
            const char c = *p;
            if (in == In::Names && !kBoundsSpecial[static_cast<unsigned char>(c)]) {
                // A run of name characters at once.
                const char *run = p + 1;
                while (run < end && !kBoundsSpecial[static_cast<unsigned char>(*run)])
                    ++run;
                nameLength += run - p;
                if (nameLength > limits.maxNameLength)
                    return nameTooLong();
                p = run;
                continue;
            }
            if (c == '>')
                break;
            ++p;
            if (in == In::Bare) {
                if (isSpace(c))
                    in = In::Names;
                continue;
            }
            if (c == '"' || c == '\'') {
                // Straight past the closing quote (or to the end); a value is no name.
                const char *close = findBoundsByte(p, end, c);
                p = close ? close + 1 : end;
                in = In::Names;
                nameLength = 0;
                continue;
            }
            if (in == In::AfterEquals) {
                if (!isSpace(c))
                    in = In::Bare;
                continue;
            }
            if (c == '=') {
                if (++attributes > limits.maxAttributesPerElement) {
                    problem = QStringLiteral("An element has more than %1 attributes.")
                                  .arg(limits.maxAttributesPerElement);
                    return false;
                }
                in = In::AfterEquals;
            }
            // '=', white space, '/' and '<' end a name.
            nameLength = 0;
        }
    }
    return true;
}

// Entity declarations in the document's own subset (the bounds check refuses the plain
// ones; this catches any the parser found that it did not see).
bool declaresEntities(const xmlDoc *doc)
{
    for (const xmlDtd *dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd)
            continue;
        if ((dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0)
            || (dtd->pentities
                && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0))
            return true;
    }
    return false;
}

std::shared_ptr<xmlDoc> adopt(xmlDoc *doc)
{
    return std::shared_ptr<xmlDoc>(doc, [](xmlDoc *d) { xmlFreeDoc(d); });
}

struct XPathFailure
{
    bool failed = false;
    int code = 0;
    QString text;
};

void collectXPathError(void *userData, xmlErrorPtr error)
{
    auto *failure = static_cast<XPathFailure *>(userData);
    if (!failure || failure->failed || !error)
        return;
    failure->failed = true;
    failure->code = error->code;
    failure->text = error->message ? QString::fromUtf8(error->message).trimmed() : QString();
}

} // namespace

XmlDocument XmlDocument::fromData(const QByteArray &data, Error *error, const XmlLimits &limits)
{
    prepareLibxml();
    if (data.isEmpty()) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY,
                                            QStringLiteral("Document is empty"));
        return {};
    }
    QString problem;
    if (!checkBounds(data, limits, true, problem)) {
        if (error)
            *error = refusal(problem);
        return {};
    }
    xmlParserCtxt *context = xmlNewParserCtxt();
    if (!context) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_NO_MEMORY,
                                            QStringLiteral("Out of memory"));
        return {};
    }
    // Recovery repairs broken markup; no network, no entity substitution, no DTD loading.
    // Short texts are kept inside their nodes (one allocation less each): the tree is only
    // read, never changed, which that storage requires.
    const int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR
                        | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlDoc *doc
        = xmlCtxtReadMemory(context, data.constData(), int(data.size()), nullptr, nullptr, options);
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (error)
            *error = errorFrom(xmlCtxtGetLastError(context), XML_ERR_DOCUMENT_EMPTY,
                               QStringLiteral("Document is empty"));
        if (doc)
            xmlFreeDoc(doc);
        xmlFreeParserCtxt(context);
        return {};
    }
    xmlFreeParserCtxt(context);
    if (declaresEntities(doc)) {
        xmlFreeDoc(doc);
        if (error)
            *error = refusal(
                QStringLiteral("The document declares entities, which are not accepted."));
        return {};
    }
    if (error)
        *error = Error();
    return XmlDocument(adopt(doc));
}

bool XmlStartTag::hasAttribute(const QString &attributeName) const
{
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return true;
    return false;
}

QString XmlStartTag::attribute(const QString &attributeName) const
{
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return value;
    return {};
}

namespace {

struct LeadingTags
{
    QByteArrayView stopName;
    int stopDepth = 0;
    int depth = 0;
    bool stopped = false;
    QList<XmlStartTag> tags;
    xmlParserCtxt *context = nullptr;
};

// An attribute value as the SAX interface gives it. Without entity substitution the parser
// replaces every reference but the ampersand's, which it writes as "&#38;" (a declared entity
// would be kept as written, but documents that declare entities are refused).
QString attributeValue(const xmlChar *begin, const xmlChar *end)
{
    QString value
        = QString::fromUtf8(reinterpret_cast<const char *>(begin), qsizetype(end - begin));
    if (value.contains(u'&'))
        value.replace(QLatin1String("&#38;"), QLatin1String("&"));
    return value;
}

void leadingStartElement(void *userData, const xmlChar *localName, const xmlChar *, const xmlChar *,
                         int, const xmlChar **, int attributeCount, int, const xmlChar **attributes)
{
    auto *state = static_cast<LeadingTags *>(userData);
    if (state->stopped)
        return;
    XmlStartTag tag;
    const char *name = reinterpret_cast<const char *>(localName);
    tag.name = QString::fromUtf8(name);
    tag.depth = ++state->depth;
    // Five pointers an attribute: local name, prefix, URI, value start, value end.
    tag.attributes.reserve(attributeCount);
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **attribute = attributes + 5 * i;
        tag.attributes.append({QString::fromUtf8(reinterpret_cast<const char *>(attribute[0])),
                               attributeValue(attribute[3], attribute[4])});
    }
    state->tags.append(std::move(tag));
    if (state->depth == state->stopDepth && QByteArrayView(name) == state->stopName) {
        state->stopped = true;
        xmlStopParser(state->context);
    }
}

void leadingEndElement(void *userData, const xmlChar *, const xmlChar *, const xmlChar *)
{
    --static_cast<LeadingTags *>(userData)->depth;
}

} // namespace

QList<XmlStartTag> XmlDocument::leadingStartTags(const QByteArray &data, QByteArrayView stopName,
                                                 int stopDepth, qsizetype maxBytes)
{
    prepareLibxml();
    const QByteArray head = data.size() > maxBytes ? data.left(maxBytes) : data;
    QString problem;
    if (head.isEmpty() || !checkBounds(head, XmlLimits(), true, problem))
        return {};
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &leadingStartElement;
    handler.endElementNs = &leadingEndElement;
    LeadingTags state;
    state.stopName = stopName;
    state.stopDepth = stopDepth;
    xmlParserCtxt *context = xmlCreatePushParserCtxt(&handler, &state, nullptr, 0, nullptr);
    if (!context)
        return {};
    state.context = context;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // In pieces, so that the parser stops soon after the tag wanted.
    constexpr qsizetype kPiece = 2048;
    bool failed = false;
    for (qsizetype at = 0; at < head.size() && !state.stopped && !failed; at += kPiece) {
        const qsizetype size = std::min(kPiece, head.size() - at);
        failed = xmlParseChunk(context, head.constData() + at, int(size), 0) != XML_ERR_OK;
    }
    // The last bytes may be held back until the parser knows no more come.
    if (!state.stopped && !failed)
        xmlParseChunk(context, nullptr, 0, 1);
    xmlFreeParserCtxt(context);
    if (!state.stopped)
        return {};
    return state.tags;
}

XmlDocument XmlDocument::fromHtml(const QByteArray &data, const char *encoding, Error *error,
                                  const XmlLimits &limits)
{
    prepareLibxml();
    if (data.isEmpty()) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY,
                                            QStringLiteral("Document is empty"));
        return {};
    }
    QString problem;
    if (!checkBounds(data, limits, false, problem)) {
        if (error)
            *error = refusal(problem);
        return {};
    }
    htmlParserCtxt *context = htmlNewParserCtxt();
    if (!context) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_NO_MEMORY,
                                            QStringLiteral("Out of memory"));
        return {};
    }
    const int options
        = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    xmlDoc *doc = htmlCtxtReadMemory(context, data.constData(), int(data.size()), nullptr, encoding,
                                     options);
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (error)
            *error = errorFrom(xmlCtxtGetLastError(context), XML_ERR_DOCUMENT_EMPTY,
                               QStringLiteral("Document is empty"));
        if (doc)
            xmlFreeDoc(doc);
        htmlFreeParserCtxt(context);
        return {};
    }
    htmlFreeParserCtxt(context);
    if (error)
        *error = Error();
    return XmlDocument(adopt(doc));
}

XmlNode XmlDocument::rootElement() const
{
    if (!_document)
        return {};
    return XmlNode(_document, xmlDocGetRootElement(_document.get()));
}

XmlNode XmlDocument::documentNode() const
{
    if (!_document)
        return {};
    return XmlNode(_document, reinterpret_cast<xmlNode *>(_document.get()));
}

QList<XmlNode> XmlDocument::nodesForXPath(const QString &expression, Error *error) const
{
    return nodesForXPath(expression, documentNode(), error);
}

QList<XmlNode> XmlDocument::nodesForXPath(const QString &expression, const XmlNode &contextNode,
                                          Error *error) const
{
    QList<XmlNode> nodes;
    if (error)
        *error = Error();
    if (!_document || contextNode.isNull() || contextNode._document != _document) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XPATH_INVALID_CTXT,
                                            QStringLiteral("Invalid context node for the query"));
        return nodes;
    }
    prepareLibxml();
    xmlXPathContext *context = xmlXPathNewContext(_document.get());
    if (!context) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XPATH_MEMORY_ERROR,
                                            QStringLiteral("Out of memory"));
        return nodes;
    }
    XPathFailure failure;
    context->node = contextNode._node;
    context->error = &collectXPathError;
    context->userData = &failure;

    const QByteArray utf8 = expression.toUtf8();
    xmlXPathObject *result
        = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(utf8.constData()), context);
    if (!result || failure.failed) {
        if (error) {
            const QString text = failure.text.isEmpty() ? QStringLiteral("Invalid XPath expression")
                                                        : failure.text;
            *error = Error::withDescription(kXMLParserErrorDomain,
                                            failure.code ? failure.code : XPATH_EXPR_ERROR,
                                            QStringLiteral("%1: %2").arg(text, expression));
        }
    } else if (result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSet *set = result->nodesetval;
        nodes.reserve(set->nodeNr);
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNode *node = set->nodeTab[i];
            // Namespace nodes are not tree nodes; they have no handle of their own.
            if (node && node->type != XML_NAMESPACE_DECL)
                nodes += XmlNode(_document, node);
        }
    }
    if (result)
        xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return nodes;
}

QByteArray XmlDocument::xmlData() const
{
    if (!_document)
        return {};
    xmlChar *buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(_document.get(), &buffer, &size, "UTF-8");
    QByteArray data(reinterpret_cast<const char *>(buffer), size);
    xmlFree(buffer);
    return data;
}

} // namespace zv
