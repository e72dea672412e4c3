#include "XmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <mutex>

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

XmlDocument XmlDocument::fromData(const QByteArray &data, Error *error)
{
    prepareLibxml();
    if (data.isEmpty()) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY,
                                            QStringLiteral("Document is empty"));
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
    const int options
        = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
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
    if (error)
        *error = Error();
    return XmlDocument(adopt(doc));
}

XmlDocument XmlDocument::fromHtml(const QByteArray &data, const char *encoding, Error *error)
{
    prepareLibxml();
    if (data.isEmpty()) {
        if (error)
            *error = Error::withDescription(kXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY,
                                            QStringLiteral("Document is empty"));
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
