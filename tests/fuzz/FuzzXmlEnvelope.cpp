// The XML layer as the store client uses it: parse an answer, walk the envelope with XPath
// and element access, read every attribute and text, and write the document out again.
#include "FuzzSupport.h"

#include "foundation/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const zv::XmlDocument document = zv::XmlDocument::fromData(zv::fuzz::bytes(data, size));
    if (document.isNull())
        return 0;
    for (const char *path : {"/response/msg", "/response/result", "//result/*", "//*[@id]",
                             "count(//*)", "//text()"}) {
        zv::Error error;
        for (const zv::XmlNode &node : document.nodesForXPath(QString::fromLatin1(path), &error)) {
            (void)node.name();
            (void)node.stringValue();
            for (const QString &name : node.attributeNames())
                (void)node.attribute(name);
            for (const zv::XmlNode &child : node.childElements())
                (void)child.nodesForXPath(QStringLiteral("@*|*"));
            (void)node.xmlString();
        }
    }
    (void)document.xmlData();
    return 0;
}
