#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zv {

// Reads the head of an HTTP answer line by line as the transfer library hands it over: the
// status line, header fields (folded continuation lines joined onto the field before, in
// place), and the empty line that ends it. A new status line (after an interim 1xx answer)
// starts over. Bounded: more than kHttpMaxHeaderFields fields, kHttpMaxHeaderLines lines or
// kHttpMaxHeaderBytes bytes, or Content-Length fields that differ, refuse the answer.
class HttpHeaderParser
{
public:
    // One line, with or without its line break. False once the head is refused.
    bool addLine(QByteArrayView line);

    int status() const { return _status; }
    const QByteArray &statusText() const { return _statusText; }
    const HttpHeaders &headers() const { return _headers; }
    // Whether the empty line that ends the head has arrived.
    bool isComplete() const { return _complete; }
    // The announced body length once complete; -1 when unknown.
    qint64 contentLength() const { return _contentLength; }
    // Why the head was refused; empty while it is not.
    const QString &problem() const { return _problem; }

private:
    bool refuse(const QString &problem);

    int _status = 0;
    QByteArray _statusText;
    HttpHeaders _headers;
    bool _complete = false;
    qint64 _contentLength = -1;
    qint64 _bytes = 0;
    int _lines = 0;
    QString _problem;
};

} // namespace zv
