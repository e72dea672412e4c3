/*
 * Runs one HTTP transfer into a newly created temporary file and then renames it. main sets up the
 * target and options; the client calls target.open with the answer's head, which checks it and
 * opens the destination. After the transfer main closes the descriptor and keeps the first error
 * found among the transfer, the close, the status and the length. The temporary file is then
 * unlinked, or finish gives it its final name. Events go through post as queued calls, so the
 * transfer does not wait for the receiver.
 */
#include "ZVURLDownload.h"

#include "DownloadsLogging.h"
#include "ZVDownloadPath.h"
#include "ZVPartialFiles.h"

#include "ZVCookieJar.h"
#include "ZVDownload.h"
#include "ZVRequestBuilder.h"
#include "foundation/ErrorDomains.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

const QString ZVURLDownload::kOriginAttribute = QStringLiteral("user.xdg.origin.url");

namespace {

constexpr int kMaxNameAttempts = 100;
// The slowest rate a file may arrive at, and the time allowed on top of it.
constexpr qint64 kSlowestDownloadBytesPerSecond = 8 * 1024;
constexpr std::chrono::milliseconds kDownloadDeadlineBase{60000};

// A failure of the answer (not of the transfer or the disk), in the words given.
zv::Error answerError(int code, const QString &description)
{
    return zv::Error::withDescription(zv::kURLErrorDomain, code, description);
}

// Media types of pages and messages, never of an audio file.
bool isPageType(const QByteArray &mimeType)
{
    return mimeType.startsWith("text/") || mimeType == "application/xhtml+xml"
           || mimeType == "application/xml" || mimeType == "application/json";
}

zv::Error posixError(int code, const QString &description)
{
    QVariantMap info;
    info.insert(zv::kLocalizedDescriptionKey, description);
    info.insert(zv::HttpClient::kPosixErrorCodeKey, code);
    return zv::Error(zv::kPOSIXErrorDomain, code, info);
}

bool exists(const QByteArray &path)
{
    struct stat info;
    // A failure other than ENOENT, such as EACCES, counts as existing: a name is free only when
    // its absence is certain. A dangling link counts as taken, since lstat looks at the link
    // itself.
    return ::lstat(path.constData(), &info) == 0 || errno != ENOENT;
}

// Moves from to to, never replacing a file at to.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These three codes lead to the fallback; any other, EEXIST among them, is the real outcome
    // and is returned.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without the flag: a hard link fails on an existing name, too.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

ZVURLDownload::ZVURLDownload(ZVDownloadPtr download, zv::HttpRequest request, QString folder,
                             std::optional<QString> baseName, QString previousPart, qint64 fileSize,
                             QObject *receiver, Events events)
    : _download(std::move(download))
    , _request(std::move(request))
    , _folder(std::move(folder))
    , _baseName(std::move(baseName))
    , _previousPart(std::move(previousPart))
    , _fileSize(fileSize)
    , _receiver(receiver)
    , _events(std::move(events))
{}

std::chrono::milliseconds ZVURLDownload::deadlineFor(qint64 fileSize)
{
    if (fileSize <= 0)
        return std::chrono::milliseconds(0);
    // Multiplying before dividing keeps the milliseconds: 4096 bytes add 500 ms to the minute, and
    // 8192000 bytes add 1000 seconds.
    return kDownloadDeadlineBase
           + std::chrono::milliseconds(fileSize * 1000 / kSlowestDownloadBytesPerSecond);
}

QString ZVURLDownload::publicUrl(const QUrl &url)
{
    // The fragment goes as well, and FullyEncoded keeps percent escapes, so the text is plain
    // ASCII without spaces.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

void ZVURLDownload::post(std::function<void()> call)
{
    // With no receiver, or one already destroyed, the call is dropped.
    QObject *receiver = _receiver.data();
    if (!receiver)
        return;
    // Dropped by Qt when the receiver is gone before the call is delivered.
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

QString ZVURLDownload::refusalOf(const zv::HttpResponse &head) const
{
    const QByteArray type = head.mimeType();
    if (isPageType(type))
        return QStringLiteral("The server sent a page (%1) instead of the file")
            .arg(QString::fromLatin1(type));
    const qint64 announced = head.expectedContentLength();
    // Compared only when both lengths are known. For a file of 5000 bytes an announced 4999 is
    // refused before a file is created, while a negative length passes here and the bytes are
    // counted at the end of main.
    if (_fileSize > 0 && announced >= 0 && announced != _fileSize)
        return QStringLiteral("The server announced %1 bytes for a file of %2 bytes")
            .arg(announced)
            .arg(_fileSize);
    return QString();
}

int ZVURLDownload::openDestination(const zv::HttpResponse &head, zv::Error *error)
{
    const QString suggested = ZVDownloadPath::suggestedFileName(head);
    // The extension comes from the server's suggestion even when _baseName supplies the stem.
    QString extension = ZVDownloadPath::extensionOf(suggested);
    QString stem = ZVDownloadPath::downloadStem(_baseName ? *_baseName
                                                          : ZVDownloadPath::stemOf(suggested));
    const QString suffix = extension.isEmpty() ? QString() : QStringLiteral(".") + extension;
    // Without this, an empty stem would leave a name made of the extension alone, such as ".mp3".
    if (stem.isEmpty())
        stem = QStringLiteral("download-%1").arg(_download->identifier());

    const QString name = stem + suffix;
    const QString finalPath = _folder + name;
    // Tested on the assembled path, before the disk is touched, because part of the name comes
    // from the server.
    if (!ZVDownloadPath::isInside(finalPath, _folder)) {
        *error = posixError(EACCES, QStringLiteral("The file name leaves the download folder"));
        return -1;
    }
    // Fails early, before the body is written. renameNoReplace refuses an existing name again at
    // the end, for a file that appears during the transfer.
    if (exists(QFile::encodeName(finalPath))) {
        *error = posixError(EEXIST, QStringLiteral("A file named \"%1\" already exists").arg(name));
        return -1;
    }
    // Only the temporary name is made unique: another transfer's file, or one a killed run
    // left, never changes the name the file gets.
    for (int n = 0; n < kMaxNameAttempts; ++n) {
        // For "x.mp3" the attempts run from "x.mp3.part" through "x.mp3-1.part" to
        // "x.mp3-99.part".
        const QString partPath = n == 0 ? finalPath + QStringLiteral(".part")
                                        : QStringLiteral("%1-%2.part").arg(finalPath).arg(n);
        const QByteArray partName = QFile::encodeName(partPath);
        // This download's own leftover of an earlier attempt is taken over, so none pile up.
        if (partPath == _previousPart)
            ::unlink(partName.constData());
        // O_EXCL fails on any existing name, links included, so the descriptor belongs to a file
        // that this call created.
        const int fd = ::open(partName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Recorded before any of the body is written, so a run killed during the transfer
            // leaves an entry behind. _partPath is set only on success: main takes an empty one to
            // mean that there is no file to remove.
            ZVPartialFiles::shared().add(partPath, fd);
            _partPath = partPath;
            _finalPath = finalPath;
            return fd;
        }
        // Only a taken name is worth another try with the next number.
        if (errno != EEXIST) {
            // Copied at once, since building the message may change errno.
            const int code = errno;
            *error = posixError(code, ZVDownloadPath::unwritableFolderMessage(
                                          _folder, QString::fromLocal8Bit(std::strerror(code))));
            return -1;
        }
    }
    *error = posixError(EEXIST, QStringLiteral("No free file name in the download folder"));
    return -1;
}

zv::Error ZVURLDownload::finish(QString *finalPath)
{
    const QByteArray from = QFile::encodeName(_partPath);
    const QByteArray to = QFile::encodeName(_finalPath);
    if (const int code = renameNoReplace(from, to)) {
        // The whole file stays under its temporary name for the user: no leftover of a
        // killed run, so the next start must not remove it.
        ZVPartialFiles::shared().remove(_partPath);
        const zv::Error error = posixError(code, QString::fromLocal8Bit(std::strerror(code)));
        qCWarning(lcDownloads).noquote()
            << QStringLiteral(
                   "%1 [Line %2] Failed to rename file from %3 to %4 for download %5: %6")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(__LINE__)
                   .arg(_partPath, _finalPath, publicUrl(_request.url),
                        error.localizedDescription());
        return error;
    }
    // The entry goes after the rename, not before. A run killed in between leaves an entry with no
    // file at its path, which the next start passes over; the other order could leave a file that
    // no entry names.
    ZVPartialFiles::shared().remove(_partPath);
    *finalPath = _finalPath;
    // Not every file system keeps user attributes; a refusal is ignored.
    const QByteArray origin = publicUrl(_request.url).toUtf8();
    ::setxattr(to.constData(), kOriginAttribute.toLatin1().constData(), origin.constData(),
               size_t(origin.size()), 0);
    return {};
}

void ZVURLDownload::main()
{
    // The lambda holds its own copy of the events, so it does not depend on this operation still
    // existing when it is delivered.
    post([events = _events] {
        if (events.didBegin)
            events.didBegin();
    });

    zv::HttpDownloadTarget target;
    // The store's size is the file's: nothing past it is written, whatever the answer says.
    target.maxBytes = _fileSize > 0 ? _fileSize : -1;
    target.deadline = _deadline;
    target.open = [this](const zv::HttpResponse &head, zv::Error *error) {
        if (const QString refusal = refusalOf(head); !refusal.isEmpty()) {
            *error = answerError(zv::URLError::BadServerResponse, refusal);
            return -1;
        }
        // Kept as well as returned, because main closes the descriptor after the transfer.
        _fd = openDestination(head, error);
        if (_fd < 0)
            return -1;
        // The store's size wins over the answer's Content-Length. With neither known the value is
        // negative, and main skips its final length check.
        _expected = _fileSize > 0 ? _fileSize : head.expectedContentLength();
        post([events = _events, path = _partPath, expected = _expected] {
            if (events.didCreateDestination)
                events.didCreateDestination(path, expected);
        });
        return _fd;
    };
    // The bytes written must be the bytes announced.
    _request.headers.set(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    zv::HttpTransferOptions options;
    options.isCancelled = [this] { return isCancelled(); };
    // The store's session goes with each hop to the store's own hosts only.
    options.cookies.cookieHeaderForUrl = [](const QUrl &url) {
        return ZVRequestBuilder::isStoreURL(url) ? ZVCookieJar::sharedJar().cookieHeaderForURL(url)
                                                 : QByteArray();
    };
    options.cookies.didReceiveCookies = [](const QUrl &url, const QList<QByteArray> &fields) {
        ZVCookieJar::sharedJar().addCookiesFromResponse(url, fields);
    };
    options.progress = [this](qint64 received, qint64) {
        _received.store(received);
        // An update that is already queued will read the newest count when it runs, so no other is
        // posted: ten blocks arriving while one waits give a single call with the latest total.
        if (_progressPending.exchange(true))
            return;
        // This call reads members of the operation, unlike the others posted here, so self keeps
        // the operation alive until it has run.
        post([this, events = _events, self = shared_from_this()] {
            // Lowered before the count is read: bytes that arrive after the read find the flag
            // down and queue a new update. In the other order the last count could go unreported.
            _progressPending.store(false);
            if (events.didReceiveData)
                events.didReceiveData(_received.load());
        });
    };

    const zv::HttpResponse response = zv::HttpClient::download(_request, target, options);
    zv::Error error = response.error;
    // The operands' order matters: an open descriptor is closed even after a failed transfer, but
    // an error from close, which can report a late write failure, does not replace an earlier one.
    if (_fd >= 0 && ::close(_fd) != 0 && !error) {
        const int code = errno;
        error = posixError(code, QString::fromLocal8Bit(std::strerror(code)));
    }
    _fd = -1;
    if (!error && (response.statusCode < 200 || response.statusCode > 299)) {
        error = zv::Error::withDescription(zv::kZarvelErrorDomain, response.statusCode,
                                           QStringLiteral("The server answered %1 %2")
                                               .arg(response.statusCode)
                                               .arg(QString::fromLatin1(response.statusText)));
    }
    const qint64 received = _received.load();
    if (error.domain() == zv::kURLErrorDomain
        && error.code() == zv::URLError::DataLengthExceedsMaximum) {
        // The code is kept and the text rebuilt to say which length was wrong. For a file of 5000
        // bytes, an announced 6000 gives the first message, and an unannounced body that grows
        // past 5000 gives the second.
        const qint64 announced = response.expectedContentLength();
        error = answerError(
            error.code(),
            announced > _fileSize
                ? QStringLiteral("The server announced %1 bytes for a file of %2 bytes")
                      .arg(announced)
                      .arg(_fileSize)
                : QStringLiteral("The server sent more than the %1 bytes of the file")
                      .arg(_fileSize));
    }
    // Catches a body that ended early without a transfer error, such as 4200 bytes of an expected
    // 5000.
    if (!error && _expected >= 0 && received != _expected)
        error = answerError(zv::URLError::NetworkConnectionLost,
                            QStringLiteral("The file arrived incomplete (%1 of %2 bytes)")
                                .arg(received)
                                .arg(_expected));
    if (error) {
        // The path is empty when the answer was refused or no file could be created.
        if (!_partPath.isEmpty()) {
            ::unlink(QFile::encodeName(_partPath).constData());
            // Forgotten after the unlink, for the same reason as in finish.
            ZVPartialFiles::shared().remove(_partPath);
        }
        post([events = _events, error] {
            if (events.didFail)
                events.didFail(error, false);
        });
        return;
    }
    QString finalPath;
    const zv::Error renameError = finish(&finalPath);
    post([events = _events, renameError, finalPath, received] {
        if (renameError) {
            if (events.didFail)
                events.didFail(renameError, true);
        } else {
            // Sent once more so that the receiver has the full size before didFinish, even if no
            // progress was reported on the way.
            if (events.didReceiveData)
                events.didReceiveData(received);
            if (events.didFinish)
                events.didFinish(finalPath);
        }
    });
}
