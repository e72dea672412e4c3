#include "FileReplacement.h"

#include "ArtworkLogging.h"
#include "KernelCopy.h"

#include "foundation/ErrorDomains.h"
#include "foundation/FileSaving.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The failure with the system's reason (a file's errorString() holds the C library's text).
zv::Error fileError(const QString &reason, const QString &path, const QString &what)
{
    QVariantMap info;
    info.insert(zv::kLocalizedDescriptionKey,
                QStringLiteral("%1 \"%2\": %3").arg(what, path, reason));
    info.insert(zv::kLocalizedFailureReasonKey, reason);
    info.insert(zv::kFilePathErrorKey, path);
    return zv::Error(zv::kCocoaErrorDomain, zv::CocoaError::FileWriteUnknown, info);
}

zv::Error fileError(int posixCode, const QString &path, const QString &what)
{
    zv::Error error = fileError(QString::fromLocal8Bit(std::strerror(posixCode)), path, what);
    QVariantMap info = error.userInfo();
    info.insert(zv::kUnderlyingErrorKey,
                QVariant::fromValue(zv::Error(zv::kPOSIXErrorDomain, posixCode)));
    return zv::Error(error.domain(), error.code(), info);
}

void setError(zv::Error *error, const zv::Error &value)
{
    if (error)
        *error = value;
}

// Copies every extended attribute the original has; one that cannot be set (a namespace
// closed to this user) is logged and skipped.
void copyExtendedAttributes(const QByteArray &from, const QByteArray &to)
{
    const ssize_t listSize = ::listxattr(from.constData(), nullptr, 0);
    if (listSize <= 0)
        return;
    QByteArray names(listSize, '\0');
    const ssize_t got = ::listxattr(from.constData(), names.data(), names.size());
    if (got <= 0)
        return;
    names.truncate(got);
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t valueSize = ::getxattr(from.constData(), name.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, '\0');
        const ssize_t read
            = ::getxattr(from.constData(), name.constData(), value.data(), value.size());
        if (read < 0)
            continue;
        if (::setxattr(to.constData(), name.constData(), value.constData(), size_t(read), 0) != 0)
            qCWarning(lcArtwork).noquote()
                << QStringLiteral("[FileReplacement] (copyExtendedAttributes): %1: %2")
                       .arg(QString::fromUtf8(name), QString::fromLocal8Bit(std::strerror(errno)));
    }
}

// The temporary files of rewrites of target: ".<name>.XXXXXX", six letters or digits. The
// folder is read with readdir and names compared as bytes: this runs for every file of an
// album written into one folder, and building a name list of the whole folder each time
// made the album's writes quadratic.
void removeStaleTemporaries(const QFileInfo &target)
{
    const QByteArray prefix = QFile::encodeName(QStringLiteral(".%1.").arg(target.fileName()));
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    DIR *directory = ::opendir(folder.constData());
    if (!directory)
        return;
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(directory)) {
        // Compared by hand: the file's own name may hold wildcard characters.
        const QByteArrayView name(entry->d_name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArrayView suffix = name.sliced(prefix.size());
        const bool ours = std::all_of(suffix.begin(), suffix.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        if (ours)
            stale.append(name.toByteArray());
    }
    ::closedir(directory);
    for (const QByteArray &name : stale) {
        const QByteArray path = folder + '/' + name;
        // Folders (and links to them) stay; any other entry of that name goes.
        struct stat status;
        if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            continue;
        if (::unlink(path.constData()) == 0)
            qCInfo(lcArtwork).noquote()
                << QStringLiteral("[FileReplacement] (createTemporary): removed stale %1")
                       .arg(QFile::decodeName(name));
    }
}

// Whether the file may be rewritten in place: it opens for writing, and its mode lets someone
// write it. A rename over the file only needs the folder to be writable, so without this a
// file the user made read-only (chmod a-w) would be replaced all the same; the mode is
// checked too because opening succeeds for the superuser whatever the mode says.
int writeAccessError(const QByteArray &path)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0)
        return errno;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

FileReplacement::FileReplacement(const QString &path)
    : _path(path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    _targetPath = canonical.isEmpty() ? path : canonical;
}

FileReplacement::~FileReplacement()
{
    if (_temporary && !_committed)
        _temporary->remove();
}

QString FileReplacement::temporaryPath() const
{
    return _temporary ? _temporary->fileName() : QString();
}

QFile *FileReplacement::file() const
{
    return _temporary && _temporary->isOpen() ? _temporary.get() : nullptr;
}

bool FileReplacement::createTemporary(zv::Error *error)
{
    const QFileInfo target(_targetPath);
    if (!target.isFile()) {
        setError(error, fileError(ENOENT, _path, QStringLiteral("Cannot rewrite")));
        return false;
    }
    if (const int code = writeAccessError(QFile::encodeName(_targetPath))) {
        setError(error, fileError(code, _path, QStringLiteral("Cannot write")));
        return false;
    }
    removeStaleTemporaries(target);
    _temporary = std::make_unique<QTemporaryFile>(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!_temporary->open()) {
        setError(error, fileError(errno ? errno : EIO, target.absolutePath(),
                                  QStringLiteral("Cannot create a temporary file in")));
        _temporary.reset();
        return false;
    }
    return true;
}

bool FileReplacement::open(zv::Error *error)
{
    return createTemporary(error);
}

bool FileReplacement::openAsCopy(zv::Error *error, qint64 growth)
{
    if (!createTemporary(error))
        return false;
    QFile original(_targetPath);
    if (!original.open(QIODevice::ReadOnly)) {
        setError(error, fileError(EACCES, _path, QStringLiteral("Cannot read")));
        return false;
    }
    errno = 0;
    const KernelCopy::Result kernelCopy = KernelCopy::copyRest(original, *_temporary, 0);
    if (kernelCopy == KernelCopy::Result::Failed) {
        setError(error, fileError(errno ? errno : EIO, _path, QStringLiteral("Cannot write")));
        return false;
    }
    QByteArray chunk;
    while (kernelCopy == KernelCopy::Result::Unsupported
           && !(chunk = original.read(1 << 20)).isEmpty()) {
        if (_temporary->write(chunk) != chunk.size()) {
            setError(error,
                     fileError(_temporary->errorString(), _path, QStringLiteral("Cannot write")));
            return false;
        }
    }
    if (original.error() != QFileDevice::NoError) {
        setError(error, fileError(original.errorString(), _path, QStringLiteral("Cannot copy")));
        return false;
    }
    if (!_temporary->flush()) {
        setError(error,
                 fileError(_temporary->errorString(), _path, QStringLiteral("Cannot write")));
        return false;
    }
    // Blocks past the end, the size unchanged; a file system that cannot reserve them is
    // written without.
    if (growth > 0
        && ::fallocate(_temporary->handle(), FALLOC_FL_KEEP_SIZE, 0, _temporary->size() + growth)
               != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        setError(error, fileError(errno, _path, QStringLiteral("Cannot write")));
        return false;
    }
    _temporary->close();
    return true;
}

bool FileReplacement::commit(zv::Error *error)
{
    if (!_temporary || _committed) {
        setError(error, fileError(EINVAL, _path, QStringLiteral("Cannot replace")));
        return false;
    }
    if (_temporary->isOpen()) {
        // A full disk shows here, when the last of what was written leaves the buffer.
        if (!_temporary->flush()) {
            setError(error,
                     fileError(_temporary->errorString(), _path, QStringLiteral("Cannot write")));
            return false;
        }
        _temporary->close();
    }
    const QByteArray temporary = QFile::encodeName(_temporary->fileName());
    const QByteArray target = QFile::encodeName(_targetPath);

    _temporary->setPermissions(QFile::permissions(_targetPath));
    copyExtendedAttributes(target, temporary);

    if (!zv::replaceFileWithTemporary(_temporary->fileName(), _targetPath, error))
        return false;
    _committed = true;
    _temporary->setAutoRemove(false);
    return true;
}
