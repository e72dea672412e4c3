#include "TagFiles.h"

#include "ArtworkLogging.h"

#include "foundation/ErrorDomains.h"
#include "foundation/ModuleEntry.h"

#include <QFileInfo>

const TagFiles &TagFiles::shared()
{
    // Initialised once, thread-safely: the tagger reads and saves on worker threads.
    static const TagFiles *const files = new TagFiles(modulePath()); // lives for the process
    return *files;
}

QString TagFiles::modulePath()
{
    // The executable's folder read from the link the kernel keeps, not from the application
    // object: the first read may come from a worker thread, and the application object's
    // cached path is not meant to be filled from several threads.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(executable).absolutePath() + QStringLiteral("/../lib/libzvtagfiles.so");
}

TagFiles::TagFiles(const QString &modulePath)
{
    auto entry = reinterpret_cast<ZVTagFilesEntry>(
        zv::resolveModuleEntry(modulePath, kZVTagFilesEntryName, &_problem));
    if (entry)
        _operations = entry();
    if (!_operations) {
        if (_problem.isEmpty())
            _problem = QStringLiteral("the module at %1 has no operations").arg(modulePath);
        qCCritical(lcArtwork).noquote()
            << QStringLiteral("The tag library is unavailable: %1").arg(_problem);
    }
}

const TagFiles::Operations *TagFiles::operations(zv::Error *error) const
{
    if (!_operations && error)
        *error = zv::Error::withDescription(
            zv::kCocoaErrorDomain, zv::CocoaError::FileWriteUnknown,
            QStringLiteral("the tag library is unavailable: %1").arg(_problem));
    return _operations;
}
