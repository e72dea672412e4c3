/*
 * Locates the application's data, cache and config folders and makes sure that each is private to
 * the user. The three public getters pass their standard location to privateFolderBelow(), which
 * appends the folder name and hands the path to ensurePrivateFolder(); an empty string tells of
 * failure. New and existing folders go through the same checks there. keepUnreadableFileAside()
 * stands apart and copies a file's bytes through saveFile().
 */
#include "Folders.h"

#include "ErrorDomains.h"
#include "FileSaving.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

constexpr QLatin1StringView kFolderName{"Zarvel"};

// The text reads like "Cannot create /a/b: Permission denied", so what has to make sense directly
// before a path.
Error posixError(int code, const QString &path, const QString &what)
{
    return Error(kPOSIXErrorDomain, code,
                 {{kLocalizedDescriptionKey,
                   QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(strerror(code)))},
                  {kFilePathErrorKey, path}});
}

QString privateFolderBelow(QStandardPaths::StandardLocation location, Error *error)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) {
        if (error)
            *error = Error::withDescription(kCocoaErrorDomain, CocoaError::FileNoSuchFile,
                                            QStringLiteral("No folder for user data"));
        return {};
    }
    const QString path = QDir(base).filePath(kFolderName);
    if (!ensurePrivateFolder(path, error))
        return {};
    return path;
}

} // namespace

bool ensurePrivateFolder(const QString &path, Error *error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // stat() follows symbolic links, so a link is judged by the folder it leads to.
    if (::stat(native.constData(), &info) != 0) {
        // Only ENOENT says that the folder is missing and may be created; after another error,
        // such as EACCES, nothing is known about what is there.
        if (errno != ENOENT) {
            if (error)
                *error = posixError(errno, path, QStringLiteral("Cannot examine"));
            return false;
        }
        // Missing parents get the default mode under the umask. Only the last folder is made with
        // 0700, given to mkdir() itself so that it never exists with wider access.
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent)) {
            if (error)
                *error = posixError(EACCES, parent, QStringLiteral("Cannot create"));
            return false;
        }
        // EEXIST is accepted because another process may have made the folder since the stat()
        // above; the checks below decide whether it will do.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = posixError(errno, path, QStringLiteral("Cannot create"));
            return false;
        }
        // The first stat() failed and left info unfilled, and the checks below read it.
        if (::stat(native.constData(), &info) != 0) {
            if (error)
                *error = posixError(errno, path, QStringLiteral("Cannot examine"));
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        if (error)
            *error = posixError(ENOTDIR, path, QStringLiteral("Not a folder:"));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        if (error)
            *error = posixError(EPERM, path, QStringLiteral("Folder not owned by the user:"));
        return false;
    }
    // Others could put files in it (a link to a shared folder, say): as unsafe as a folder of
    // another user.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        // Mode 0775 ends here and 0755 does not, since only write access by others is refused.
        if (error)
            *error = posixError(EPERM, path, QStringLiteral("Folder writable by other users:"));
        return false;
    }
    return true;
}

QString applicationSupportFolder(Error *error)
{
    return privateFolderBelow(QStandardPaths::GenericDataLocation, error);
}

QString applicationCacheFolder(Error *error)
{
    return privateFolderBelow(QStandardPaths::GenericCacheLocation, error);
}

QString applicationConfigFolder(Error *error)
{
    return privateFolderBelow(QStandardPaths::GenericConfigLocation, error);
}

QString keepUnreadableFileAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".corrupt");
    QFile original(path);
    struct stat info;
    // fstat() on the open descriptor gives the mode of the very file being read, even if the path
    // is replaced meanwhile.
    if (!original.open(QIODevice::ReadOnly) || ::fstat(original.handle(), &info) != 0)
        return QString();
    const QByteArray data = original.readAll();
    // readAll() returns what it got before a read error, so without this check a partial copy
    // could replace an earlier one.
    if (original.error() != QFileDevice::NoError)
        return QString();
    // Whole or not at all, so that a full disk never leaves half a copy in place of the last.
    return saveFile(aside, data, nullptr, {.permissions = mode_t(info.st_mode & 0777)}) ? aside
                                                                                        : QString();
}

} // namespace zv
