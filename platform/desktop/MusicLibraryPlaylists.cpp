#include "MusicLibraryPlaylists.h"

#include "foundation/ErrorDomains.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

Error posixError(int code, const QString &path)
{
    return Error::withDescription(
        kPOSIXErrorDomain, code,
        QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Makes the folder with its parents; the system's reason when it cannot.
bool makeFolder(const QString &folder, Error *error)
{
    std::error_code failure;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), failure);
    if (!failure && QFileInfo(folder).isDir())
        return true;
    if (error)
        *error = posixError(failure ? failure.value() : ENOTDIR, folder);
    return false;
}

} // namespace

QString MusicLibraryPlaylists::musicFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return music.isEmpty() ? QDir::home().filePath(QStringLiteral("Music")) : music;
}

QString MusicLibraryPlaylists::playlistsFolder()
{
    return QDir(musicFolder()).filePath(QStringLiteral("Playlists"));
}

bool MusicLibraryPlaylists::isRunning()
{
    return QFileInfo(musicFolder()).isDir();
}

bool MusicLibraryPlaylists::launch(Error *error)
{
    return makeFolder(playlistsFolder(), error);
}

QString MusicLibraryPlaylists::playlistPath(const QString &name)
{
    return QDir(playlistsFolder()).filePath(name + QStringLiteral(".m3u8"));
}

bool MusicLibraryPlaylists::addFileToPlaylist(const QString &filePath, const QString &name,
                                              Error *error)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        if (error)
            *error = posixError(EINVAL, name);
        return false;
    }
    const QString path = playlistPath(name);
    if (!makeFolder(playlistsFolder(), error))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd
        = ::open(encoded.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = posixError(errno, path);
        return false;
    }
    struct stat info;
    QByteArray text;
    if (::fstat(fd, &info) == 0 && info.st_size == 0)
        text = "#EXTM3U\n";
    // A line break in a path would start an entry of its own.
    QString entry = QFileInfo(filePath).absoluteFilePath();
    entry.remove(QLatin1Char('\n'));
    entry.remove(QLatin1Char('\r'));
    text += entry.toUtf8() + '\n';
    const bool written = writeAll(fd, text);
    const int code = errno;
    ::close(fd);
    if (!written && error)
        *error = posixError(code, path);
    return written;
}

} // namespace zv
