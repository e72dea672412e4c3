#pragma once

#include "foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The tags of an MP4 file as the tagger reads them: the texts, the track index and the
// artwork entries. This is the small tag layer the tagger needs over MP4 files (read the
// tags; replace the artwork), built on TagLib's MP4 support in the tag file module (TagFiles):
// without the module no file reads, and replacing the artwork fails.
class MP4TagFile
{
public:
    enum class ArtworkType { Undefined = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4 };

    struct Artwork
    {
        QByteArray data;
        ArtworkType type = ArtworkType::Undefined;
    };

    struct Tags
    {
        std::optional<QString> name;
        std::optional<QString> artist;
        std::optional<QString> albumArtist;
        std::optional<QString> album;
        std::optional<QString> composer;
        std::optional<QString> comments;
        std::optional<QString> genre;
        std::optional<QString> releaseDate;
        std::optional<quint16> trackIndex;
        std::optional<quint16> trackTotal;
        QList<Artwork> artwork;
    };

    // The tags of the file; nullopt when it cannot be opened as an MP4 file.
    static std::optional<Tags> read(const QString &path);

    // Replaces every artwork entry of the file (in place) with one entry (none for empty
    // data); every other item
    // stays as it was. False, with the error, when the file cannot be opened or stored.
    static bool replaceArtwork(const QString &path, const Artwork &artwork,
                               zv::Error *error = nullptr);

    // Checks what saving walks before it is trusted with the file: the atom sizes of the
    // containers the tag library reads below the top level, and every chunk-offset table
    // (stco, co64) it would update: inside a sample table ("stbl"; one elsewhere may stand
    // where the save inserts the tags and have its entries read from them), its entry count
    // within its atom's size. A count that claims more entries than the atom holds would have
    // the save walk (and write) that many. False, with a clear error, when the file is damaged
    // that way.
    static bool checkStructure(const QString &path, zv::Error *error = nullptr);
};
