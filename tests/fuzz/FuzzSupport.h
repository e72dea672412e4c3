#pragma once

// Shared set-up of the fuzz targets: a Qt core application object (some readers use Qt's
// text codecs and the event dispatcher of the calling thread) and quiet logging.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace zv::fuzz {

inline void setUpOnce()
{
    static int argc = 1;
    static char name[] = "zv_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return new QCoreApplication(argc, argv);
    }();
    (void)application;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The scratch folder of a target (below TMPDIR, named after it), where the seeds may name files.
inline QString scratchFolder(const QString &target)
{
    const QString path = QDir::temp().filePath(QStringLiteral("zv-fuzz-scratch/") + target);
    QDir().mkpath(path);
    return path;
}

// The input written to a file of that name in the running target's scratch folder, for readers
// that take a path; the path, or nothing when it cannot be written.
inline QString scratchFile(const QString &name, const uint8_t *data, size_t size)
{
    static const QString folder
        = scratchFolder(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

} // namespace zv::fuzz
