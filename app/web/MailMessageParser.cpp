/*
 * Pulls the subject and one HTML body out of a raw mail, with the HTML converted to UTF-8 where
 * its charset is known. Data first passes isWithinLimits, a plain scan over lines that bounds file
 * size, header size and part count before GMime builds its object tree. parseData then walks that
 * tree and copies what it needs into Parsed, because the GMime objects are released before it
 * returns. parseFile adds a size check ahead of reading.
 */
#include "MailMessageParser.h"

#include <QByteArrayView>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <gmime/gmime.h>

namespace {

void initMime()
{
    // A function-local static runs g_mime_init once, even when threads arrive together.
    static const bool initialized = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(initialized);
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream *out = g_mime_stream_mem_new();
    // Writing through the wrapper undoes the transfer encoding (base64, quoted-printable), so the
    // stream receives the content's real bytes.
    g_mime_data_wrapper_write_to_stream(content, out);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The stream owns the byte array, so the bytes are copied out before the unref.
    QByteArray data(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
    g_object_unref(out);
    return data;
}

// The part's text in UTF-8, read by its charset (UTF-8 when it names none or an unknown one).
QByteArray htmlOfPart(GMimeObject *object)
{
    const QByteArray raw = decodedContent(GMIME_PART(object));
    const char *charset = g_mime_object_get_content_type_parameter(object, "charset");
    if (!charset || !*charset)
        return raw;
    QStringDecoder decoder(charset);
    if (!decoder.isValid())
        return raw;
    // Byte sequences that are invalid in the charset become replacement characters instead of
    // failing the part.
    const QString text = decoder.decode(raw);
    return text.toUtf8();
}

bool isHTMLPart(GMimeObject *object)
{
    return GMIME_IS_PART(object)
           && g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "html");
}

// Depth first, in document order: the last text/html part wins.
void findLastHTML(GMimeObject *object, QByteArray *html, bool *found)
{
    // Descends through multiparts alone: an enclosed message is neither a multipart nor a plain
    // part, so its HTML is not picked up. With html A inside a nested multipart and html B after
    // it, B overwrites A.
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            findLastHTML(g_mime_multipart_get_part(multipart, i), html, found);
    } else if (isHTMLPart(object)) {
        *html = htmlOfPart(object);
        *found = true;
    }
}

qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView what)
{
    // The bound keeps the comparison inside text, and a search string longer than text gives -1 at
    // once.
    for (qsizetype i = 0; i + what.size() <= text.size(); ++i) {
        if (qstrnicmp(text.data() + i, what.data(), what.size()) == 0)
            return i;
    }
    return -1;
}

// The value of a "boundary" parameter on a header line, in any of its spellings
// (boundary=x, boundary="x", boundary*=charset'lang'x); empty when the line has none.
QByteArray boundaryOnLine(QByteArrayView line)
{
    qsizetype at = indexOfNoCase(line, "boundary");
    if (at < 0)
        return {};
    at += 8;
    bool extended = false;
    // Steps over the continuation and encoding marks of a parameter name, as in boundary*0*=; a
    // star marks the value as extended.
    while (at < line.size() && (line[at] == '*' || (line[at] >= '0' && line[at] <= '9'))) {
        extended = extended || line[at] == '*';
        ++at;
    }
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at >= line.size() || line[at] != '=')
        return {};
    ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    QByteArray value;
    if (at < line.size() && line[at] == '"') {
        // Without a closing quote the rest of the line is taken.
        const qsizetype end = line.sliced(at + 1).indexOf('"');
        value = line.sliced(at + 1, end < 0 ? line.size() - at - 1 : end).toByteArray();
    } else {
        qsizetype end = at;
        while (end < line.size() && line[end] != ';' && line[end] != ' ' && line[end] != '\t')
            ++end;
        value = line.sliced(at, end - at).toByteArray();
    }
    // For boundary*=us-ascii'en'a%2Db the text after the last quote is a%2Db, which decodes to
    // a-b.
    if (extended) {
        const qsizetype quote = value.lastIndexOf('\'');
        value = QByteArray::fromPercentEncoding(quote < 0 ? value : value.mid(quote + 1));
    }
    return value;
}

} // namespace

bool MailMessageParser::isWithinLimits(const QByteArray &data, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (data.size() > kMaxFileBytes)
        return refuse(QStringLiteral("the mail is larger than %1 bytes").arg(kMaxFileBytes));
    // One pass over the lines. A header block is the message's own, a part's after its
    // boundary line, or an enclosed message's after its part's header. Every line beginning
    // with "--" outside a header may start a part, so the count is an upper bound whatever
    // the boundaries are spelt like.
    QSet<QByteArray> boundaries;
    // The data opens with the message's own header, so no boundary line is needed to enter this
    // state.
    bool inHeader = true;
    bool headerNamesMessage = false;
    qint64 headerBytes = 0;
    int parts = 0;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArrayView line(data.constData() + start, end - start);
        // Dropping the carriage return lets CRLF and LF mails share the blank-line and boundary
        // tests.
        if (line.endsWith('\r'))
            line.chop(1);
        const qint64 lineBytes = end - start + 1;
        start = end + 1;
        if (inHeader) {
            headerBytes += lineBytes;
            if (headerBytes > kMaxHeaderBytes)
                return refuse(
                    QStringLiteral("a header is longer than %1 bytes").arg(kMaxHeaderBytes));
            if (line.isEmpty()) {
                // A blank line ends the block, unless it named a message/ type: then the enclosed
                // message's header follows and the scan stays in header state with a fresh byte
                // count. Clearing the flag lets the next blank line end that one.
                inHeader = headerNamesMessage;
                headerNamesMessage = false;
                headerBytes = 0;
                continue;
            }
            // Lines are examined singly, so a boundary on a folded continuation line is found too.
            // The set keeps the boundaries of all levels met so far.
            if (const QByteArray boundary = boundaryOnLine(line); !boundary.isEmpty())
                boundaries.insert(boundary);
            if (indexOfNoCase(line, "message/") >= 0)
                headerNamesMessage = true;
            continue;
        }
        if (!line.startsWith("--"))
            continue;
        // Two parts with boundary x count as three: --x, --x and the closing --x--. Exactly
        // kMaxParts still passes.
        if (++parts > kMaxParts)
            return refuse(QStringLiteral("the mail has more than %1 parts").arg(kMaxParts));
        QByteArrayView name = line.sliced(2);
        while (!name.isEmpty() && (name.back() == ' ' || name.back() == '\t'))
            name.chop(1);
        // The closing line leaves the name x--, which is normally not in the set, so the text
        // after it is scanned as body.
        if (boundaries.contains(name.toByteArray())) {
            inHeader = true;
            headerBytes = 0;
        }
    }
    return true;
}

MailMessageParser::Parsed MailMessageParser::parseData(const QByteArray &data)
{
    Parsed parsed;
    if (!isWithinLimits(data))
        return parsed;
    initMime();
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(data.constData(), gsize(data.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    // The parser holds its own reference to the stream, so ours can go now; likewise the finished
    // message outlives the parser.
    g_object_unref(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!message)
        return parsed;
    parsed.ok = true;
    parsed.subject = QString::fromUtf8(g_mime_message_get_subject(message));
    // Borrowed from the message: it must not be unreferenced here, nor used after the message is
    // released.
    GMimeObject *top = g_mime_message_get_mime_part(message);
    if (top && isHTMLPart(top)) {
        parsed.html = htmlOfPart(top);
        parsed.hasHTML = true;
    } else if (top && GMIME_IS_MULTIPART(top)) {
        findLastHTML(top, &parsed.html, &parsed.hasHTML);
    }
    g_object_unref(message);
    return parsed;
}

MailMessageParser::Parsed MailMessageParser::parseFile(const QString &path)
{
    QFile file(path);
    // Checking the size first keeps an oversized file out of memory; parseData measures the bytes
    // actually read again.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return {};
    return parseData(file.readAll());
}
