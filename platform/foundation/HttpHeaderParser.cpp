/*
 * Builds up one answer's head from successive addLine calls, each line sorted as status line, end
 * of head, continuation or field, in that order. Bytes and lines are counted before a line is
 * stored, and a status line resets the counts together with the fields. A refusal is final: the
 * recorded problem makes later calls fail at once, even for a new status line.
 */
#include "HttpHeaderParser.h"

namespace zv {

bool HttpHeaderParser::refuse(const QString &problem)
{
    _problem = problem;
    return false;
}

bool HttpHeaderParser::addLine(QByteArrayView data)
{
    if (!_problem.isEmpty())
        return false;
    QByteArrayView line = data;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line (an interim 1xx answer came before): start over.
        _headers.clear();
        _complete = false;
        _contentLength = -1;
        _bytes = data.size();
        _lines = 0;
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the code is the 3 bytes from
        // 9 and the text is "Not Found". "HTTP/2 200" has no second space: the rest is the code
        // and the text is empty. A code that is not a number gives 0.
        const qsizetype firstSpace = line.indexOf(' ');
        const qsizetype secondSpace = firstSpace < 0 ? -1 : line.indexOf(' ', firstSpace + 1);
        const QByteArrayView code = firstSpace < 0 ? QByteArrayView()
                                    : secondSpace < 0 ? line.sliced(firstSpace + 1)
                                                      : line.sliced(firstSpace + 1,
                                                                    secondSpace - firstSpace - 1);
        _status = code.toByteArray().toInt();
        _statusText = secondSpace < 0 ? QByteArray()
                                      : line.sliced(secondSpace + 1).toByteArray().trimmed();
        return true;
    }
    _bytes += data.size();
    if (_bytes > kHttpMaxHeaderBytes)
        return refuse(QStringLiteral("header too large"));
    if (++_lines > kHttpMaxHeaderLines)
        return refuse(QStringLiteral("too many header lines"));
    if (line.isEmpty()) {
        _complete = true;
        // Repeated fields pass if they agree: 10 and 10 give 10, 10 and 12 are refused. A value
        // that is negative, not a number or too large for 64 bits leaves the length unknown.
        const QList<QByteArray> lengths = _headers.values(QByteArrayLiteral("Content-Length"));
        for (const QByteArray &other : lengths) {
            if (other.trimmed() != lengths.first().trimmed())
                return refuse(QStringLiteral("differing Content-Length fields"));
        }
        bool ok = false;
        const qint64 value = lengths.isEmpty() ? -1 : lengths.first().trimmed().toLongLong(&ok);
        _contentLength = ok && value >= 0 ? value : -1;
        return true;
    }
    // Tested before the colon search, since a continuation may itself contain a colon and would be
    // taken for a new field.
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // Folded continuation of the field before.
        if (!_headers.isEmpty())
            _headers.appendToLastValue(' ' + line.toByteArray().trimmed());
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or with nothing before it, is skipped without refusing the head,
    // though it still counts towards the line and byte bounds.
    if (colon > 0) {
        if (_headers.size() >= kHttpMaxHeaderFields)
            return refuse(QStringLiteral("too many header fields"));
        _headers.add(line.first(colon).toByteArray().trimmed(),
                     line.sliced(colon + 1).toByteArray().trimmed());
    }
    return true;
}

} // namespace zv
