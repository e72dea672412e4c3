#pragma once

#include "support/TestSupport.h"

#include "foundation/FileSaving.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zv::test {

// A folder on a file system that fills up: a small tmpfs mounted for the test, which fill()
// writes to its last byte. Where no file system can be mounted (no privilege), a plain folder
// whose saves, once it is "filled", fail as on a full disk, injected in the file-saving helper.
class FullDisk
{
public:
    // On a scratch folder, or on the folder given (made when missing), of size bytes.
    explicit FullDisk(const QString &folder = QString(), qint64 size = 256 * 1024)
        : _path(folder.isEmpty() ? makeScratchFolder(QStringLiteral("fulldisk")) : folder)
    {
        QDir().mkpath(_path);
        const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
        _mounted = ::mount("tmpfs", QFile::encodeName(_path).constData(), "tmpfs",
                           MS_NOSUID | MS_NODEV, options.constData())
                   == 0;
    }
    ~FullDisk()
    {
        _injected.reset();
        if (_mounted)
            ::umount2(QFile::encodeName(_path).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString path() const { return _path; }
    QString filePath(const QString &name) const { return QDir(_path).filePath(name); }
    // Whether it is a real file system (else the failure is injected).
    bool mounted() const { return _mounted; }

    // From now on nothing more fits but about leave bytes (whole pages).
    void fill(qint64 leave = 0)
    {
        if (!_mounted) {
            _injected = std::make_unique<FileSaveFailureForTesting>(_path, ENOSPC);
            return;
        }
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const QByteArray chunk(4096, 'x');
        while (fd >= 0 && ::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        // Whatever is left of the last page.
        while (fd >= 0 && ::write(fd, "x", 1) > 0) {
        }
        if (fd >= 0 && leave > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            const off_t pages = (leave + 4095) / 4096 * 4096;
            if (::ftruncate(fd, size > pages ? size - pages : 0) != 0)
                std::fprintf(stderr, "note: the filler could not be cut: %s\n",
                             std::strerror(errno));
        }
        if (fd >= 0)
            ::close(fd);
    }

private:
    QString _path;
    bool _mounted = false;
    std::unique_ptr<FileSaveFailureForTesting> _injected;
};

} // namespace zv::test
