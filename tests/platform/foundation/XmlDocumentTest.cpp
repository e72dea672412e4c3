/*
 * Exercises XmlDocument, XmlNode and XmlStartTag with Google Test, on small documents built in
 * memory. XML goes through fromData and HTML through fromHtml. The resulting tree is then read by
 * element access, by a list-free walk and by XPath, and the tests require these routes to agree.
 * Failures are read from a null document or an empty list together with an Error that the caller
 * passes in. Further tests cover inputs that are repaired, inputs that are refused by entity or
 * size bounds, the partial reader leadingStartTags, node lifetime and use from several threads.
 * The tests share kEnvelope, which is constant, so they can run in any order.
 */
#include "foundation/XmlDocument.h"

#include "TextPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zv;

namespace {

// The declaration follows the opening parenthesis directly because an XML declaration may stand
// only at the very start of a document. Tests depend on the exact shape: one msg, two results, and
// two items that both sit in the first result. Adding an item would break the size checks and the
// thread test's total.
const QByteArray kEnvelope = R"(<?xml version="1.0" encoding="UTF-8"?>
<response>
  <msg type="success"/>
  <result resultCount="60" resultsPerPage="25" pageNumber="2" empty="">
    <item id="26" name="Drum &amp; Bass"><label>Caf&#233;</label> tail</item>
    <item id="27" name="Two"/>
  </result>
  <result resultCount="0"/>
</response>)";

// Keeps list order and duplicates, so comparing the result checks sequence as well as content.
QStringList names(const QList<XmlNode> &nodes)
{
    QStringList list;
    for (const XmlNode &node : nodes)
        list += node.name();
    return list;
}

} // namespace

TEST(XmlDocument, EnvelopeIsReadWithXPathAndElementAccess)
{
    Error error;
    const XmlDocument document = XmlDocument::fromData(kEnvelope, &error);
    ASSERT_FALSE(document.isNull());
    EXPECT_TRUE(error.isNull());

    // The whitespace between the tags of kEnvelope forms text nodes under the root.
    // childElements() has to skip them for the three names below to match.
    const XmlNode root = document.rootElement();
    EXPECT_EQ(root.name(), QStringLiteral("response"));
    EXPECT_EQ(
        names(root.childElements()),
        QStringList({QStringLiteral("msg"), QStringLiteral("result"), QStringLiteral("result")}));

    const QList<XmlNode> msgs = document.nodesForXPath(QStringLiteral("//msg"), &error);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs.first().attribute(QStringLiteral("type")), QStringLiteral("success"));

    const QList<XmlNode> results = root.childElements(QStringLiteral("result"));
    ASSERT_EQ(results.size(), 2);
    const XmlNode result = results.first();
    EXPECT_EQ(result.attribute(QStringLiteral("resultCount")).toInt(), 60);
    // Names come back in document order, and an attribute with an empty value is still listed.
    EXPECT_EQ(result.attributeNames(),
              QStringList({QStringLiteral("resultCount"), QStringLiteral("resultsPerPage"),
                           QStringLiteral("pageNumber"), QStringLiteral("empty")}));
    // Absent and empty attributes differ.
    EXPECT_TRUE(result.attribute(QStringLiteral("count")).isNull());
    EXPECT_FALSE(result.hasAttribute(QStringLiteral("count")));
    // QString::isEmpty() is also true for a null string, so isNull() is what separates empty=""
    // from an attribute that is not there. Callers that care about the difference must test for
    // null.
    EXPECT_FALSE(result.attribute(QStringLiteral("empty")).isNull());
    EXPECT_TRUE(result.attribute(QStringLiteral("empty")).isEmpty());

    // Relative to a context node; entities and character references decoded.
    const QList<XmlNode> items = document.nodesForXPath(QStringLiteral("item"), result, &error);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.first().attribute(QStringLiteral("name")), QStringLiteral("Drum & Bass"));
    // The string value joins the text of all descendants: "Café" from label, then " tail" from the
    // item itself.
    EXPECT_EQ(items.first().stringValue(), QStringLiteral("Café tail"));
    EXPECT_EQ(items.first().firstChildElement(QStringLiteral("label")).stringValue(),
              QStringLiteral("Café"));
    // The two handles were reached by different routes, one down from the root and one up from the
    // item. Equality therefore has to mean the same node in the tree.
    EXPECT_EQ(items.first().parent(), result);
    // A node can be its own XPath context: from item 27, ".." is the first result, whose
    // pageNumber is 2.
    EXPECT_EQ(items.last().nodesForXPath(QStringLiteral("../@pageNumber")).first().stringValue(),
              QStringLiteral("2"));

    // Attribute and text nodes come back as nodes of their kind.
    const QList<XmlNode> ids = document.nodesForXPath(QStringLiteral("//item/@id"));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.at(1).kind(), XmlNode::Kind::Attribute);
    EXPECT_EQ(ids.at(1).name(), QStringLiteral("id"));
    EXPECT_EQ(ids.at(1).stringValue(), QStringLiteral("27"));
    EXPECT_EQ(document.nodesForXPath(QStringLiteral("//label/text()")).first().kind(),
              XmlNode::Kind::Text);
}

// The list-free child walk, UTF-8 attribute names and the descendant search agree with the
// lists and the XPath they stand for; short texts (kept inside their nodes) read and write
// out as long ones do.
TEST(XmlDocument, WalksAndLookUpsAgreeWithListsAndXPath)
{
    // Under r come a, a bare text, b, a comment, p:feature, c and d. The text and the comment lie
    // between elements so that walks have something to skip, and the nested features test that a
    // search continues below a match.
    const QByteArray xml = R"(<r xmlns:p="urn:p"><a id="1" n="x"/>text<b>s</b><!-- c -->)"
                           R"(<p:feature/><c><feature id="2"><feature id="3"/></feature></c>)"
                           R"(<d>a text longer than a node keeps inside itself</d></r>)";
    const XmlDocument document = XmlDocument::fromData(xml);
    ASSERT_FALSE(document.isNull());
    const XmlNode root = document.rootElement();

    QStringList walked;
    // Starts as a null node and is filled by the loop. If b were not met, the check of its text
    // would fail.
    XmlNode kept;
    for (const XmlNode &child : root.eachChildElement()) {
        walked += child.name();
        if (child.isNamed("b"))
            kept = child; // a copy stays on its node while the walk moves on
    }
    EXPECT_EQ(walked, names(root.childElements()));
    EXPECT_EQ(kept.stringValue(), QStringLiteral("s"));
    XmlNode step = root.firstChildElement();
    EXPECT_EQ(step.name(), QStringLiteral("a"));
    // Moves step itself to the next element and reports whether there was one. The text between a
    // and b is passed over.
    ASSERT_TRUE(step.toNextSiblingElement());
    EXPECT_EQ(step.name(), QStringLiteral("b"));
    EXPECT_TRUE(kept.firstChildElement().isNull()) << "no child elements";
    EXPECT_EQ(root.firstChildElement().attribute("n"), QStringLiteral("x"));
    EXPECT_TRUE(root.firstChildElement().attribute("m").isNull());

    // The counts pin the expected answer by hand, so the search and the XPath cannot pass merely
    // by being wrong in the same way.
    struct Case
    {
        const char *name;
        qsizetype count;
    } cases[] = {
        {"feature", 2}, // the prefixed one is not counted, as ".//feature" does not find it
        {"a", 1},       // an element's name
        {"n", 0},       // an attribute's name only
        {"text", 0},    // text only
        {"nowhere", 0},
    };
    for (const Case &c : cases) {
        // For "feature" both ways give 2: id 2 inside c, and id 3 nested in it. An unprefixed name
        // in XPath 1.0 matches elements in no namespace, which rules out p:feature.
        EXPECT_EQ(root.descendantElements(c.name).size(), c.count) << c.name;
        EXPECT_EQ(root.descendantElements(c.name).size(),
                  root.nodesForXPath(QStringLiteral(".//") + QLatin1String(c.name)).size())
            << c.name;
        // The first match, from the document node, is the first that "//name" finds.
        const QList<XmlNode> all
            = document.nodesForXPath(QStringLiteral("//") + QLatin1String(c.name));
        // When nothing matches, the search must return a null node, which compares equal to a
        // default XmlNode.
        EXPECT_EQ(document.documentNode().firstDescendantElement(c.name),
                  all.isEmpty() ? XmlNode() : all.first())
            << c.name;
    }
    // Matches come in document order, an outer element before the one nested in it, so index 1 is
    // the inner feature.
    EXPECT_EQ(root.descendantElements("feature").at(1).attribute("id"), QStringLiteral("3"));
    EXPECT_EQ(document.documentNode().firstDescendantElement(root.name().toStdString()), root)
        << "the root element is the document node's descendant";
    EXPECT_TRUE(root.firstDescendantElement(root.name().toStdString()).isNull())
        << "a node is not its own descendant";

    EXPECT_EQ(root.firstChildElement(QStringLiteral("d")).stringValue(),
              QStringLiteral("a text longer than a node keeps inside itself"));
    // Round trip: the document is written out, parsed again, and the new root written out once
    // more. Text lost or escaped differently on the way would make the two strings differ.
    EXPECT_EQ(XmlDocument::fromData(document.xmlData()).rootElement().xmlString(),
              root.xmlString());
    EXPECT_TRUE(root.xmlString().contains(QStringLiteral("text<b>s</b>")));

    // HTML documents are searched the same way.
    const XmlDocument html = XmlDocument::fromHtml("<html><body><p>one<p>two</body></html>");
    EXPECT_EQ(html.rootElement().descendantElements("p").size(), 2);
    EXPECT_EQ(html.rootElement().descendantElements("table").size(), 0);
}

// An empty list has three causes here: a bad expression, a result that is no node set, and no
// match. Only the first sets the error, so callers need the Error to tell them apart.
TEST(XmlDocument, XPathFailuresAndNonNodeResults)
{
    const XmlDocument document = XmlDocument::fromData(kEnvelope);
    ASSERT_FALSE(document.isNull());
    Error error;
    EXPECT_TRUE(document.nodesForXPath(QStringLiteral("//[broken"), &error).isEmpty());
    EXPECT_EQ(error.domain(), kXMLParserErrorDomain);
    EXPECT_NE(error.code(), 0);

    // The expression is valid but yields a number. error still holds the syntax failure from the
    // call before, so finding it null shows that a successful evaluation clears it.
    EXPECT_TRUE(document.nodesForXPath(QStringLiteral("count(//item)"), &error).isEmpty());
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(document.nodesForXPath(QStringLiteral("//nothing"), &error).isEmpty());
    EXPECT_TRUE(error.isNull());

    // A node of another document is no context for this one.
    const XmlDocument other = XmlDocument::fromData("<a/>");
    // The root of the other document has no child elements, so "*" would find nothing there in any
    // case. The error is what proves that the foreign context was rejected.
    EXPECT_TRUE(document.nodesForXPath(QStringLiteral("*"), other.rootElement(), &error).isEmpty());
    EXPECT_FALSE(error.isNull());
}

// Repair must keep what could be read: the root, the msg and the single result with its count
// survive in all three cases, whatever happens to the broken remainder.
TEST(XmlDocument, MalformedMarkupIsRepairedNotRejected)
{
    const std::vector<QByteArray> cases = {
        // Root never closed, a stray ampersand and a mismatched tag at the end.
        R"(<?xml version="1.0"?><response><msg type="success"/><result resultCount="1"><item id="1"/></result><b>broken & unclosed</i>)",
        // Unclosed inner element, unquoted-looking trouble in text.
        R"(<response><msg type="success"/><result resultCount="1"><item id="1">A < B</result></response>)",
        // No XML declaration, trailing garbage after the root.
        R"(<response><msg type="success"/><result resultCount="1"/></response> trailing <junk)",
    };
    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.toStdString());
        Error error;
        const XmlDocument document = XmlDocument::fromData(data, &error);
        // ASSERT rather than EXPECT, since the checks that follow take first() of lists that would
        // be empty for a null document. The test makes no demand on error after a repair; it is
        // printed here when parsing fails.
        ASSERT_FALSE(document.isNull()) << error.localizedDescription().toStdString();
        EXPECT_EQ(document.rootElement().name(), QStringLiteral("response"));
        const QList<XmlNode> results = document.nodesForXPath(QStringLiteral("//result"));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.first().attribute(QStringLiteral("resultCount")), QStringLiteral("1"));
        EXPECT_EQ(document.nodesForXPath(QStringLiteral("//msg"))
                      .first()
                      .attribute(QStringLiteral("type")),
                  QStringLiteral("success"));
    }
}

// Repair has a limit: without a single element there is no root to return. The four inputs are no
// bytes, blanks, plain text and a lone declaration.
TEST(XmlDocument, NothingParsableIsAnError)
{
    for (const QByteArray &data : {QByteArray(), QByteArray("   "), QByteArray("not xml at all"),
                                   QByteArray("<?xml version=\"1.0\"?>")}) {
        SCOPED_TRACE(data.toStdString());
        Error error;
        const XmlDocument document = XmlDocument::fromData(data, &error);
        EXPECT_TRUE(document.isNull());
        EXPECT_EQ(error.domain(), kXMLParserErrorDomain);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        // A null document may still be queried and answers with a null node or an empty list, so
        // callers can chain calls without checking first.
        EXPECT_TRUE(document.rootElement().isNull());
        EXPECT_TRUE(document.nodesForXPath(QStringLiteral("//*")).isEmpty());
    }
}

TEST(XmlDocument, ExternalEntitiesAndDtdsAreNotLoaded)
{
    const QString secret = QDir(zv::test::makeScratchFolder(QStringLiteral("xxe")))
                               .filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TOP-SECRET-MARKER");
    // Closing flushes QFile's buffer, so the marker is on disk before the parser could try to read
    // it.
    file.close();
    // Percent-encoding keeps the URL valid inside the quoted system identifier even when the
    // scratch path holds spaces or other special characters.
    const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
    // A document that declares an entity is refused outright.
    const QByteArray data = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + url
                            + "\">]><r><v>&x;</v><w>ok</w></r>";
    Error error;
    const XmlDocument document = XmlDocument::fromData(data, &error);
    EXPECT_TRUE(document.isNull());
    // The first check ties the refusal to the entity declaration rather than to some other parse
    // failure. The second makes sure the file's content does not surface through the message.
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("entities")));
    EXPECT_FALSE(error.localizedDescription().contains(QStringLiteral("TOP-SECRET")));

    // An external DTD is not fetched either (its default attribute would show up).
    const QString dtd = QDir(QFileInfo(secret).path()).filePath(QStringLiteral("r.dtd"));
    QFile dtdFile(dtd);
    ASSERT_TRUE(dtdFile.open(QIODevice::WriteOnly));
    dtdFile.write("<!ATTLIST r leaked CDATA \"yes\">");
    dtdFile.close();
    const QByteArray withDtd = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \""
                               + QUrl::fromLocalFile(dtd).toEncoded() + "\"><r/>";
    // A DOCTYPE that merely names an external DTD is accepted, unlike one that declares entities.
    // Had the DTD been read, r would carry leaked="yes" by default; a null value shows it was not.
    const XmlDocument dtdDocument = XmlDocument::fromData(withDtd);
    ASSERT_FALSE(dtdDocument.isNull());
    EXPECT_TRUE(dtdDocument.rootElement().attribute(QStringLiteral("leaked")).isNull());
}

TEST(XmlDocument, NestedEntitiesDoNotBlowUp)
{
    // Ten levels of ten references each would expand to 10^10 bytes.
    QByteArray data = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        // Defines e1 as ten times &e0;, e2 as ten times &e1; and so on. Each level multiplies the
        // length by ten: "lol" is 3 characters, e1 stands for 30 and e2 for 300.
        data += "<!ENTITY e" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            data += "&e" + QByteArray::number(level - 1) + ';';
        data += "\">";
    }
    data += "]><r><a>&e9;</a></r>";
    const XmlDocument document = XmlDocument::fromData(data);
    // Refusing the document passes, and so does accepting it, provided neither the text nor the
    // written XML grows to 100,000. The bound, not the way it is reached, is what this test fixes.
    if (!document.isNull()) {
        EXPECT_LT(document.rootElement().stringValue().size(), 100000);
        EXPECT_LT(document.xmlData().size(), 100000);
    }
}

// The declaration itself is the ground for refusal, whether or not the entity is used, large or
// harmless.
TEST(XmlDocument, DocumentsThatDeclareEntitiesAreRefused)
{
    // Without the refusal, reading the text of the first case expands 14,000 references to
    // a 2,000 character entity: a 40 KB answer becomes a 28 MB string.
    QByteArray references;
    for (int i = 0; i < 14000; ++i)
        references += "&a;";
    const QByteArray wide = "<!ENTITY a \"" + QByteArray(2000, 'x') + "\">";
    // After the large case come the spellings a scan could miss: a comment before the declaration,
    // a parameter entity that is not referenced, and a tab after the keyword with no blank before
    // the bracket. Two of them also lack an XML declaration.
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE response [" + wide + "]><response><msg type=\"success\"/>"
            "<result><genre name=\"n\">" + references + "</genre></result></response>",
        "<!DOCTYPE r [<!-- a comment --><!ENTITY b \"x\">]><r>&b;</r>",
        "<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>",
        "<!DOCTYPE r[<!ENTITY\tc '&#60;r/&#62;'>]><r>&c;</r>",
    };
    for (const QByteArray &data : cases) {
        // Cut to 80 bytes because the first case is more than 40 KB long and would flood the
        // failure output.
        SCOPED_TRACE(data.left(80).toStdString());
        Error error;
        const XmlDocument document = XmlDocument::fromData(data, &error);
        EXPECT_TRUE(document.isNull());
        EXPECT_EQ(error.domain(), kXMLParserErrorDomain);
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("The document declares entities, which are not accepted."));
    }
    // The word in a comment, a CDATA section or a text is no declaration.
    const XmlDocument harmless = XmlDocument::fromData(
        "<!DOCTYPE r [<!-- <!ENTITY z \"x\"> -->]><r><![CDATA[<!ENTITY y \"x\">]]> &amp;</r>");
    ASSERT_FALSE(harmless.isNull());
    // The CDATA section contributes its characters literally. &amp; is predefined in XML and needs
    // no declaration, so it still decodes to an ampersand.
    EXPECT_EQ(harmless.rootElement().stringValue(), QStringLiteral("<!ENTITY y \"x\"> &"));
}

TEST(XmlDocument, DocumentsBeyondTheBoundsAreRefusedWithAClearError)
{
    // Builds one empty element with numbered attributes: element(2) gives <r a0="v" a1="v"/>. The
    // numbers keep the names distinct, since a repeated attribute name is not well-formed.
    auto element = [](int attributes, qsizetype valueLength = 1) -> QByteArray {
        QByteArray data = "<r";
        for (int i = 0; i < attributes; ++i)
            data += " a" + QByteArray::number(i) + "=\"" + QByteArray(valueLength, 'v') + '"';
        return data + "/>";
    };
    // The other limits keep their defaults, so a refusal in these cases can be traced to the one
    // bound that was lowered.
    XmlLimits small;
    small.maxBytes = 100;
    XmlLimits oneAttribute;
    oneAttribute.maxAttributesPerElement = 1;
    struct Case
    {
        const char *name;
        QByteArray data;
        XmlLimits limits;
        const char *refusal; // null: accepted
    };
    // Bounds are inclusive: 1024 attributes pass, while a name of 1025 characters is one too long.
    // Values and text are not held to the name bound. The size case counts markup too: 3 + 100 + 4
    // = 107 bytes. With one attribute allowed, the quoting cases need exact tag scanning: ending
    // <r a=">" b='>'/> at the first '>' would count one attribute and let it through.
    const Case cases[] = {
        // 60,000 attributes took the parser 16 s.
        {"60,000 attributes", element(60000), {}, "An element has more than 1024 attributes."},
        {"1,024 attributes", element(1024), {}, nullptr},
        {"long attribute values", element(3, 100000), {}, nullptr},
        {"long element name", "<" + QByteArray(1025, 'n') + "/>", {},
         "The document holds a name longer than 1024 characters."},
        {"long attribute name", "<r " + QByteArray(1025, 'n') + "=\"1\"/>", {},
         "The document holds a name longer than 1024 characters."},
        {"long text", "<r>" + QByteArray(100000, 't') + "</r>", {}, nullptr},
        {"too large", "<r>" + QByteArray(100, 't') + "</r>", small,
         "The document is too large (107 bytes, at most 100)."},
        {"'>' inside a value does not end the tag", "<r a=\">\" b='>'/>", oneAttribute,
         "An element has more than 1 attributes."},
        {"attributes of separate elements", "<r a=\"1\"><s b=\"2\"/></r>", oneAttribute, nullptr},
        {"'>' and '=' far into a value", "<r a=\"" + QByteArray(40, 'v') + ">=\" b=\"1\"/>",
         oneAttribute, "An element has more than 1 attributes."},
        {"a tag after long text", "<r>" + QByteArray(40, 't') + "<s a=\"1\" b=\"2\"/></r>",
         oneAttribute, "An element has more than 1 attributes."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const XmlDocument document = XmlDocument::fromData(c.data, &error, c.limits);
        if (!c.refusal) {
            EXPECT_FALSE(document.isNull());
            continue;
        }
        EXPECT_TRUE(document.isNull());
        EXPECT_EQ(error.domain(), kXMLParserErrorDomain);
        // The whole message is compared, including the number of the limit in force, so rewording
        // it or changing a default means updating this table.
        EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(c.refusal));
    }

    // HTML: bare attribute values and a lone '<' in the text are no names or tags.
    const QByteArray html = "<p>1 < 2 " + QByteArray(2000, '=')
                            + "</p><a href=http://x/" + QByteArray(3000, 'u') + ">x</a>";
    // The run of 2000 '=' and the 3000 character address both exceed the name bound, yet belong to
    // text and to a value. Accepting them shows that names are told apart from these in HTML too.
    EXPECT_FALSE(XmlDocument::fromHtml(html).isNull());
    Error error;
    // The default attribute bound applies to HTML as well and gives the same message as for XML.
    EXPECT_TRUE(XmlDocument::fromHtml(element(60000), nullptr, &error).isNull());
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("An element has more than 1024 attributes."));
}

// The head of an answer is read only as far as the tag asked for: its attributes as the whole
// parse would give them, the tags before it in order, and nothing when the tag is not met.
TEST(XmlDocument, LeadingStartTagsStopAtTheTagAskedFor)
{
    // The last argument is the depth at which the tag must stand, with the root at 1. The list
    // ends with the matching tag, so the second result of kEnvelope is not in it.
    const QList<XmlStartTag> tags = XmlDocument::leadingStartTags(kEnvelope, "result", 2);
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags[0].name, QStringLiteral("response"));
    EXPECT_EQ(tags[1].name, QStringLiteral("msg"));
    EXPECT_EQ(tags[1].attribute(QStringLiteral("type")), QStringLiteral("success"));
    EXPECT_EQ((QList<int>{tags[0].depth, tags[1].depth, tags[2].depth}), (QList<int>{1, 2, 2}));
    // The document is a temporary that is gone after this statement. whole stays usable because a
    // node keeps its document alive.
    const XmlNode whole = XmlDocument::fromData(kEnvelope).rootElement().childElements(
        QStringLiteral("result")).first();
    for (const char *name : {"resultCount", "resultsPerPage", "pageNumber", "empty"}) {
        const QString attribute = QString::fromLatin1(name);
        // Qt treats a null and an empty QString as equal, so comparing the values would not notice
        // if "empty" were missing. hasAttribute() closes that gap.
        EXPECT_TRUE(tags[2].hasAttribute(attribute)) << name;
        EXPECT_EQ(tags[2].attribute(attribute), whole.attribute(attribute)) << name;
    }
    EXPECT_FALSE(tags[2].hasAttribute(QStringLiteral("id")));
    // Entities in values are replaced as the whole parse replaces them.
    const QList<XmlStartTag> item = XmlDocument::leadingStartTags(kEnvelope, "item", 3);
    ASSERT_FALSE(item.isEmpty());
    EXPECT_EQ(item.last().attribute(QStringLiteral("name")), QStringLiteral("Drum & Bass"));
    // Each reference must be decoded exactly once: &amp;amp; becomes the text &amp; and not a bare
    // ampersand. The expected value is taken from the full parse, so the two readers cannot drift
    // apart.
    const QByteArray references = "<r><result v=\"a &lt; b &#38; c &#233; &amp;amp; &quot;\"/></r>";
    const QList<XmlStartTag> referenced = XmlDocument::leadingStartTags(references, "result", 2);
    ASSERT_EQ(referenced.size(), 2);
    EXPECT_EQ(referenced.last().attribute(QStringLiteral("v")),
              XmlDocument::fromData(references)
                  .rootElement()
                  .childElements(QStringLiteral("result"))
                  .first()
                  .attribute(QStringLiteral("v")));

    // The blanks push result more than 17,000 bytes into the data, although the document is
    // well-formed.
    QByteArray past16k = "<response><msg type=\"success\"/>";
    past16k += QByteArray(17000, ' ') + "<result resultCount=\"1\"/></response>";
    struct Case
    {
        const char *name;
        QByteArray data;
        const char *stopName;
        int stopDepth;
    };
    // An empty list does not prove that the tag is absent: it also results from a tag at another
    // depth, from damage ahead of it, or from a tag too far into the data. Tags that were passed
    // before giving up, such as response and msg, are not returned either.
    const Case none[] = {
        {"no such tag", kEnvelope, "missing", 2},
        {"the tag only deeper", kEnvelope, "item", 2},
        {"malformed before the tag", "<response><msg type=\"success\"<<</msg><result/>", "result",
         2},
        {"entities declared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><result/></r>", "result", 2},
        {"beyond the bytes read", past16k, "result", 2},
        {"empty", QByteArray(), "result", 2},
    };
    for (const Case &c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(XmlDocument::leadingStartTags(c.data, c.stopName, c.stopDepth).isEmpty());
    }
    // What follows the tag is not read: a break there does not matter.
    const QByteArray brokenAfter = "<r><msg type=\"success\"/><result count=\"3\">&&<<</r>";
    const QList<XmlStartTag> head = XmlDocument::leadingStartTags(brokenAfter, "result", 2);
    ASSERT_EQ(head.size(), 3);
    EXPECT_EQ(head.last().attribute(QStringLiteral("count")), QStringLiteral("3"));
}

// The document leaves scope before its node is used. Attribute access, a new XPath evaluation and
// writing out all need the tree, so the node must share ownership of it; a plain pointer into the
// tree would dangle here.
TEST(XmlDocument, NodesKeepTheirDocumentAlive)
{
    XmlNode item;
    {
        const XmlDocument document = XmlDocument::fromData(kEnvelope);
        item = document.nodesForXPath(QStringLiteral("//item")).first();
    }
    EXPECT_EQ(item.attribute(QStringLiteral("id")), QStringLiteral("26"));
    EXPECT_EQ(
        item.nodesForXPath(QStringLiteral("following-sibling::item/@name")).first().stringValue(),
        QStringLiteral("Two"));
    EXPECT_TRUE(item.xmlString().startsWith(QStringLiteral("<item id=\"26\"")));
}

TEST(XmlDocument, HtmlModeReadsTagSoup)
{
    const QByteArray html = "<html><head><title>Store</title></head><body>"
                            "<p class=intro>One<p>Two &amp; <b>three</b>"
                            "<a href='/x?a=1&b=2'>link</a><br></body>";
    Error error;
    const XmlDocument document = XmlDocument::fromHtml(html, "UTF-8", &error);
    ASSERT_FALSE(document.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(document.rootElement().name(), QStringLiteral("html"));
    const QList<XmlNode> paragraphs = document.nodesForXPath(QStringLiteral("//body/p"));
    // Neither p is closed in the source. Two direct children of body show that the second p ended
    // the first instead of being nested in it.
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs.first().attribute(QStringLiteral("class")), QStringLiteral("intro"));
    EXPECT_EQ(paragraphs.first().stringValue(), QStringLiteral("One"));
    // Only the start is compared because the link's text follows within the same paragraph.
    EXPECT_TRUE(paragraphs.last().stringValue().startsWith(QStringLiteral("Two & three")));
    // "&b" in the address is not a complete reference, so the ampersand is kept as it stands.
    EXPECT_EQ(document.nodesForXPath(QStringLiteral("//a/@href")).first().stringValue(),
              QStringLiteral("/x?a=1&b=2"));

    // The encoding given is used when the bytes name none.
    const XmlDocument utf8 = XmlDocument::fromHtml("<p>Caf\xc3\xa9</p>", "UTF-8");
    EXPECT_EQ(utf8.nodesForXPath(QStringLiteral("//p")).first().stringValue(),
              QStringLiteral("Café"));
    EXPECT_TRUE(XmlDocument::fromHtml(QByteArray()).isNull());
}

// Parsing, repair and failing XPath run at the same time on documents that each thread owns.
// Errors in one thread must not disturb results in another. Sharing a single document between
// threads is not covered.
TEST(XmlDocument, DocumentsOnSeveralThreadsAtOnce)
{
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // Capturing good by reference is sound because all threads are joined before it leaves
        // scope.
        threads.emplace_back([&good] {
            for (int i = 0; i < 50; ++i) {
                const XmlDocument document = XmlDocument::fromData(kEnvelope);
                const QList<XmlNode> items = document.nodesForXPath(QStringLiteral("//item"));
                const XmlDocument broken = XmlDocument::fromData("<a><b></a>");
                // A round counts when the valid document gives both items, the broken one is
                // repaired and the bad expression yields nothing.
                if (items.size() == 2 && !broken.isNull()
                    && document.nodesForXPath(QStringLiteral("//[")).isEmpty())
                    ++good;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // 6 threads of 50 rounds make 300, so a single failed round shows. The joins above guarantee
    // that all increments are in before the value is read.
    EXPECT_EQ(good.load(), 300);
}
