/*
 * Resolves one table of tag operations from a separately loaded module and hands it to callers.
 * The first call to shared() builds the instance; its constructor ends with either a table or a
 * reason, which it logs. From then on operations() returns that table, or null with the reason in
 * the optional error, so callers must test the pointer before use.
 */
#include "TagFiles.h"

#include "ArtworkLogging.h"

#include "foundation/ErrorDomains.h"
#include "foundation/ModuleEntry.h"


const TagFiles &TagFiles::shared()
{
    // Initialised once, thread-safely: the tagger reads and saves on worker threads.
    static const TagFiles *const files = new TagFiles(modulePath()); // lives for the process
    return *files;
}

QString TagFiles::modulePath()
{
    // Any thread may read or save first.
    return zv::moduleLibraryPath(QStringLiteral("libzvtagfiles.so"));
}

TagFiles::TagFiles(const QString &modulePath)
{
    auto entry = reinterpret_cast<ZVTagFilesEntry>(
        zv::resolveModuleEntry(modulePath, kZVTagFilesEntryName, &_problem));
    if (entry)
        _operations = entry();
    if (!_operations) {
        // No reason has been noted when the entry was found but returned null; a reason already
        // filled in is kept.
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
