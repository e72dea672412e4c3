#pragma once

#include "MP4TagFile.h"

#include "foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ZVAudioFileMetadata;

// The tagger's access to TagLib, which lives in a module of its own (libzvtagfiles.so in the
// library folder beside the executable's) so that start-up never loads it: the shared instance
// loads it on the first read or save of a file. Without the module no file can be read or
// written: the callers treat every file as one TagLib cannot read, saves fail with the reason,
// and the reason is logged once.
class TagFiles
{
public:
    // What the module does with TagLib, on plain data only: the module links none of the
    // static libraries, so it may call none of their out-of-line code.
    struct Operations
    {
        // Fills in what TagLib reads of an MP3 file (titles, artist, composer, length and the
        // first picture); nothing when TagLib takes it for no MPEG file.
        void (*readMP3)(const QString &path, ZVAudioFileMetadata &metadata);
        // The ID3v2 version (3 or 4) that a rewrite of the MP3 file keeps; 0 when TagLib sees
        // no valid MPEG file with an audio frame.
        int (*mp3TagVersion)(const QString &path);
        // Rewrites the file's tag in place as ID3v2 only, of the given version, with png as its
        // only picture (none when png is empty), stripping nothing. False when TagLib cannot
        // save it.
        bool (*rewriteMP3Pictures)(const QString &path, const QByteArray &png, int tagVersion);
        // ID3v2CoverWriter::pictureFrame.
        QByteArray (*pictureFrame)(const QByteArray &png, int majorVersion);
        // MP4TagFile::read and MP4TagFile::replaceArtwork.
        std::optional<MP4TagFile::Tags> (*readMP4)(const QString &path);
        bool (*replaceMP4Artwork)(const QString &path, const MP4TagFile::Artwork &artwork,
                                  zv::Error *error);
    };

    // The module at modulePath(), loaded once on the first call, from any thread.
    static const TagFiles &shared();
    // Where shared() looks for the module: the library folder beside the executable's.
    static QString modulePath();

    // Takes the operations a program links in already, or else loads the module at the path;
    // when neither works, the tag library is unavailable and says why in the log.
    explicit TagFiles(const QString &modulePath);

    bool isAvailable() const { return _operations != nullptr; }
    // Why the tag library is unavailable; empty while it is available.
    QString problem() const { return _problem; }

    // The module's operations; null, with the error saying why (if given), when unavailable.
    const Operations *operations(zv::Error *error = nullptr) const;

private:
    const Operations *_operations = nullptr;
    QString _problem;
};

// The symbol the module exports: its operations.
extern "C" {
using ZVTagFilesEntry = const TagFiles::Operations *(*)();
}
inline constexpr char kZVTagFilesEntryName[] = "zvTagFilesEntry";
