/*
 * Puts new bytes in place of a file through a synced temporary file and a rename, and turns a
 * failing errno into an Error that names the file. saveFile() writes the temporary file itself,
 * while replaceFileWithTemporary() takes one that is already written; both finish with rename()
 * and syncFolder(). Inner steps hand failures on as plain errno values, 0 meaning success, and
 * fail() turns the one to report into the Error. Both also ask injectedFailureFor(), whose
 * process-wide state FileSaveFailureForTesting sets in its constructor and clears in its
 * destructor.
 */
#include "FileSaving.h"

#include "ErrorDomains.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

// The mutex guards folder and code together, because a save on one thread may read them while a
// test changes them on another. A code of 0 means that no failure is set.
struct InjectedFailure
{
    std::mutex mutex;
    QString folder;
    int code = 0;
};

InjectedFailure &injectedFailure()
{
    static InjectedFailure failure;
    return failure;
}

// The code a test made saves inside path's folder fail with; 0 for none.
int injectedFailureFor(const QString &path)
{
    InjectedFailure &failure = injectedFailure();
    const std::lock_guard lock(failure.mutex);
    if (failure.code == 0)
        return 0;
    // The closing slash keeps the match to whole path components: with the folder /tmp/a, the file
    // /tmp/a/x matches and /tmp/ab/x does not.
    const QString folder = failure.folder.endsWith(QLatin1Char('/'))
                               ? failure.folder
                               : failure.folder + QLatin1Char('/');
    return QFileInfo(path).absoluteFilePath().startsWith(folder) ? failure.code : 0;
}

// The file a save replaces: the target of a symbolic link, else the path itself.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    // rename() would replace the link itself, so a save has to work on the file behind it.
    if (info.isSymLink()) {
        // canonicalFilePath() is empty when the link points to nothing; symLinkTarget() still
        // names the missing file, so the save can create it there.
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.symLinkTarget() : canonical;
    }
    return info.absoluteFilePath();
}

int writeAll(int fd, const char *data, qsizetype length)
{
    // write() may take fewer bytes than asked, so the loop moves on by what was taken: of 10000
    // bytes with 4096 accepted, 5904 remain. Empty data skips the loop and counts as success.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write that takes nothing would otherwise repeat for ever, so it is reported as a full
        // disk.
        if (written == 0)
            return ENOSPC;
        data += written;
        length -= written;
    }
    return 0;
}

// Syncs the folder, so that the rename itself survives a crash. A file system that cannot sync
// a folder (EINVAL) has nothing more to do.
int syncFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int code = 0;
    if (::fsync(fd) != 0 && errno != EINVAL)
        code = errno;
    ::close(fd);
    return code;
}

// The result is false in every case, so that a caller can fill in the error and return in one
// statement.
bool fail(Error *error, const QString &path, int code)
{
    if (error)
        *error = fileSaveError(path, code);
    return false;
}

} // namespace

QString failureReason(const Error &error)
{
    const QString reason = error.userInfoValue(kLocalizedFailureReasonKey).toString();
    return reason.isEmpty() ? error.localizedDescription() : reason;
}

Error fileSaveError(const QString &path, int posixCode)
{
    // The reason is used three times: inside the description, alone as the failure reason, and as
    // the description of the underlying POSIX error.
    const QString reason = QString::fromLocal8Bit(std::strerror(posixCode));
    return Error(
        kCocoaErrorDomain, CocoaError::FileWriteUnknown,
        {{kLocalizedDescriptionKey, QStringLiteral("The file \u201c%1\u201d could not be saved: %2")
                                        .arg(QFileInfo(path).fileName(), reason)},
         {kLocalizedFailureReasonKey, reason},
         {kFilePathErrorKey, path},
         {kUnderlyingErrorKey, QVariant::fromValue(Error(kPOSIXErrorDomain, posixCode,
                                                         {{kLocalizedDescriptionKey, reason}}))}});
}

bool saveFile(const QString &path, const QByteArray &data, Error *error,
              const FileSaveOptions &options)
{
    const QString target = resolvedTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    // A file the user may not write is not replaced, though its folder would allow it.
    const QByteArray encodedTarget = QFile::encodeName(target);
    if (::access(encodedTarget.constData(), F_OK) == 0
        && ::access(encodedTarget.constData(), W_OK) != 0)
        return fail(error, path, errno);
    // The temporary file lies in the target's own folder because rename() cannot move a file
    // between file systems. For notes.txt the template is .notes.txt.XXXXXX, and mkostemp() writes
    // the chosen name into this same buffer, which the rename and the unlink below then use.
    QByteArray temporary = QFile::encodeName(
        QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(QFileInfo(target).fileName())));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, path, errno);

    // mkostemp() creates the file with mode 0600, so the final mode has to be set explicitly.
    // fchmod() ignores the umask, so 0644 comes out as exactly 0644.
    mode_t mode = 0644;
    struct stat existing;
    if (options.permissions)
        mode = *options.permissions;
    else if (::stat(encodedTarget.constData(), &existing) == 0)
        mode = existing.st_mode & 07777;

    // From here each step runs only while code is 0, so the first failure is the one reported and
    // the later steps cannot hide it.
    int code = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (code == 0)
        code = injectedFailureFor(target);
    if (code == 0)
        code = writeAll(fd, data.constData(), data.size());
    // A file system that delays its allocation reports a full disk here at the latest.
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    // The descriptor is closed whatever happened before.
    if (::close(fd) != 0 && code == 0)
        code = errno;
    // The rename has to follow the sync: after a crash the name could otherwise lead to a file
    // whose data never reached the disk.
    if (code == 0 && std::rename(temporary.constData(), encodedTarget.constData()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.constData());
        return fail(error, path, code);
    }
    if (const int folderCode = syncFolder(folder))
        return fail(error, path, folderCode);
    return true;
}

bool replaceFileWithTemporary(const QString &temporary, const QString &target, Error *error)
{
    const QByteArray from = QFile::encodeName(temporary);
    int code = injectedFailureFor(target);
    if (code == 0) {
        // fsync() flushes the file's data whichever descriptor wrote it, so one opened for reading
        // is enough.
        const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            code = errno;
        } else {
            if (::fsync(fd) != 0)
                code = errno;
            if (::close(fd) != 0 && code == 0)
                code = errno;
        }
    }
    if (code == 0 && std::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        code = errno;
    if (code == 0)
        code = syncFolder(QFileInfo(target).absolutePath());
    return code == 0 || fail(error, target, code);
}

FileSaveFailureForTesting::FileSaveFailureForTesting(const QString &folder, int posixCode)
{
    InjectedFailure &failure = injectedFailure();
    const std::lock_guard lock(failure.mutex);
    // Made absolute because injectedFailureFor() compares it as text with absolute paths.
    failure.folder = QFileInfo(folder).absoluteFilePath();
    failure.code = posixCode;
}

FileSaveFailureForTesting::~FileSaveFailureForTesting()
{
    InjectedFailure &failure = injectedFailure();
    const std::lock_guard lock(failure.mutex);
    failure.folder.clear();
    failure.code = 0;
}

} // namespace zv
