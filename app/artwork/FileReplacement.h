#pragma once

#include "foundation/Error.h"

#include <QFile>
#include <QString>

#include <memory>

class QTemporaryFile;

// Rewrites a file without ever leaving it half-written: the new content goes into a
// temporary file beside the original, which replaces the original by a rename once it is
// complete and on disk. Until commit() the original is untouched; an uncommitted
// replacement removes its temporary file. The temporary file gets the original's
// permissions and extended attributes (such as the download-origin attribute). A path that
// is a symbolic link rewrites the file it points to. Temporary files of this naming that an
// earlier, interrupted rewrite of the same file left behind are removed when the next one
// starts. A file that cannot be opened for writing, or whose mode lets nobody write it, is
// not rewritten: open() and openAsCopy() fail and leave it as it is.
class FileReplacement
{
public:
    explicit FileReplacement(const QString &path);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Creates the empty temporary file, open for reading and writing.
    bool open(zv::Error *error = nullptr);
    // Creates the temporary file as a copy of the original (for in-place editors), closed, with
    // room for it to grow by growth bytes reserved on the disk: an editor that does not check
    // its writes (the tag library) never runs out of space half way.
    bool openAsCopy(zv::Error *error = nullptr, qint64 growth = 0);

    // The resolved original and the temporary file.
    QString targetPath() const { return _targetPath; }
    QString temporaryPath() const;
    // The temporary file while open (after open()).
    QFile *file() const;

    // Flushes and syncs the temporary file and renames it over the original.
    bool commit(zv::Error *error = nullptr);

private:
    bool createTemporary(zv::Error *error);

    QString _path;
    QString _targetPath;
    std::unique_ptr<QTemporaryFile> _temporary;
    bool _committed = false;
};
