#pragma once

#include "foundation/Error.h"

#include <QByteArray>

#include <optional>

class QIODevice;

// Writes a copy of an MP3 file whose ID3v2 tag holds one given picture in place of its
// attached-picture (APIC) frames. Every other frame is copied byte for byte, in its place;
// the tag keeps its version, revision and flags; the audio and any ID3v1 or APE tag after
// it are copied unchanged. A file without an ID3v2 tag at its start gets a new ID3v2.4 tag
// holding just the picture. The picture frame is rendered by the tag library (TagFiles):
// without it, writing a picture fails.
class ID3v2CoverWriter
{
public:
    enum class Result {
        Written,
        // A tag this writer does not rewrite frame by frame (ID3v2.2, unsynchronised or with
        // an extended header, frames it cannot delimit); nothing was written to destination.
        Unsupported,
        Failed,
    };

    // source and destination are open; destination is written from its start. Empty
    // pngData removes the pictures without putting one in their place.
    static Result write(QIODevice &source, QIODevice &destination, const QByteArray &pngData,
                        zv::Error *error = nullptr);

    // The ID3v2 tag at the source's start as it stands: header, frames, padding and footer.
    // Empty without a tag; none when the source cannot be read or the header is broken.
    static std::optional<QByteArray> leadingTag(QIODevice &source);
    // Writes the source with originalTag in place of its leading tag, which must be
    // expectedTag (else Unsupported, nothing written): undoes a write byte for byte.
    static Result restoreTag(QIODevice &source, QIODevice &destination,
                             const QByteArray &expectedTag, const QByteArray &originalTag,
                             zv::Error *error = nullptr);

    // The APIC frame for the picture as the given tag version (3 or 4) spells it:
    // MIME type "image/png", picture type "Other", no description. Empty without the tag
    // library.
    static QByteArray pictureFrame(const QByteArray &pngData, int majorVersion);
};
