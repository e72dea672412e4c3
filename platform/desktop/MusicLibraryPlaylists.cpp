#include "MusicLibraryPlaylists.h"

#include "foundation/ErrorDomains.h"
#include "foundation/FileSaving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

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
    // Downloads that end together add from several workers: the playlist is read, extended and
    // saved whole by one of them at a time, so no entry is lost to another's rewrite.
    static std::mutex rewriting;
    const std::lock_guard lock(rewriting);
    const QString path = playlistPath(name);
    if (!makeFolder(playlistsFolder(), error))
        return false;
    // A link in the playlist's place is never followed.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::lstat(encoded.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (error)
            *error = posixError(ELOOP, path);
        return false;
    }
    QByteArray text;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        text = existing.readAll();
        if (existing.error() != QFileDevice::NoError) {
            if (error)
                *error = posixError(EIO, path);
            return false;
        }
    } else if (existing.exists()) {
        if (error)
            *error = posixError(EACCES, path);
        return false;
    }
    if (text.isEmpty())
        text = "#EXTM3U\n";
    else if (!text.endsWith('\n'))
        text += '\n';
    // A line break in a path would start an entry of its own.
    QString entry = QFileInfo(filePath).absoluteFilePath();
    entry.remove(QLatin1Char('\n'));
    entry.remove(QLatin1Char('\r'));
    text += entry.toUtf8() + '\n';
    // The whole playlist is saved anew, so that a full disk never leaves half an entry.
    return saveFile(path, text, error);
}

} // namespace zv
