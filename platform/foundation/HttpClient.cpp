// The HTTP client's entry points (send, download to a target or a file) and its header and
// response value types; the transfers themselves are HttpTransfer.cpp's.

#include "HttpClient.h"

#include "CurlLibrary.h"
#include "ErrorDomains.h"
#include "HttpTransfer.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace zv {

using httptransfer::perform;
using httptransfer::urlError;

bool HttpHeaders::contains(const QByteArray &name) const
{
    return std::any_of(_fields.cbegin(), _fields.cend(), [&](const Field &field) {
        return field.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QByteArray HttpHeaders::value(const QByteArray &name) const
{
    for (const Field &field : _fields) {
        // A field stored with a null value answers an empty array, so that null is left to mean
        // that there is no such field.
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second.isNull() ? QByteArray("") : field.second;
    }
    return {};
}

QList<QByteArray> HttpHeaders::values(const QByteArray &name) const
{
    QList<QByteArray> result;
    for (const Field &field : _fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            result += field.second;
    }
    return result;
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // The first match keeps its place and its spelling of the name, and later matches are removed:
    // X: 1, Y: 2, x: 3 with X set to 9 becomes X: 9, Y: 2.
    for (qsizetype i = 0; i < _fields.size(); ++i) {
        if (_fields.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
            _fields[i].second = value;
            // Goes from the back because removeAt() shifts the later fields down, and a forward
            // index would skip one.
            for (qsizetype j = _fields.size() - 1; j > i; --j) {
                if (_fields.at(j).first.compare(name, Qt::CaseInsensitive) == 0)
                    _fields.removeAt(j);
            }
            return;
        }
    }
    _fields.append({name, value});
}

void HttpHeaders::add(const QByteArray &name, const QByteArray &value)
{
    _fields.append({name, value});
}

void HttpHeaders::appendToLastValue(const QByteArray &text)
{
    if (!_fields.isEmpty())
        _fields.last().second += text;
}

void HttpHeaders::remove(const QByteArray &name)
{
    _fields.removeIf(
        [&](const Field &field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpResponse::mimeType() const
{
    QByteArray type = contentType();
    // "Text/HTML ; charset=utf-8" is cut to "Text/HTML ", which trimming and lowering turn into
    // "text/html". An absent field stays empty.
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0)
        type.truncate(semicolon);
    return type.trimmed().toLower();
}

qint64 HttpResponse::expectedContentLength() const
{
    // ok ends up false for a missing field, for text that is not a plain number such as "12, 12",
    // and for a number too large for qint64; each gives -1.
    bool ok = false;
    const qint64 length
        = headers.value(QByteArrayLiteral("Content-Length")).trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

const QString HttpClient::kPosixErrorCodeKey = QStringLiteral("ZVPosixErrorCode");

HttpResponse HttpClient::send(const HttpRequest &request, const HttpTransferOptions &options)
{
    // The null target is what tells perform() that this is a send and not a download.
    return perform(request, nullptr, options);
}

HttpResponse HttpClient::download(const HttpRequest &request, const HttpDownloadTarget &target,
                                  const HttpTransferOptions &options)
{
    return perform(request, &target, options);
}

HttpResponse HttpClient::download(const HttpRequest &request, const QString &filePath,
                                  const HttpTransferOptions &options)
{
    // Refused before a request goes out, so the response has a URL and an error but no status.
    if (filePath.isEmpty()) {
        HttpResponse response;
        response.url = request.url;
        response.error = urlError(URLError::CannotCreateFile, request.url);
        return response;
    }
    const QByteArray path = QFile::encodeName(filePath);
    // Shared with the lambda below, which captures by reference; that works because perform() is
    // synchronous and these locals outlive it.
    int fd = -1;
    HttpDownloadTarget target;
    target.open = [&](const HttpResponse &head, Error *error) {
        // A file already at filePath keeps its content until this call, so an answer such as 404,
        // which never gets here, leaves it as it was.
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            *error = urlError(URLError::CannotCreateFile, head.url, filePath);
        return fd;
    };
    HttpResponse response = perform(request, &target, options);
    // A descriptor still at -1 means that nothing was opened, so there is nothing to close and no
    // file of this download to remove.
    if (fd >= 0) {
        // close() may report a write error that surfaced late. It counts only when the transfer
        // itself succeeded, so an earlier error is not overwritten.
        if (::close(fd) != 0 && !response.isFailure())
            response.error = urlError(URLError::CannotWriteToFile, response.url, filePath);
        // Asked again after the close, which may just have set the error; a partial file must not
        // pass for a whole one.
        if (response.isFailure())
            ::unlink(path.constData());
    }
    return response;
}

bool HttpClient::isSupportedUrl(const QUrl &url)
{
    // A relative URL has an empty scheme and is therefore not supported.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void HttpClient::globalInit()
{
    CurlLibrary::shared();
}

} // namespace zv
