/*
 * Rewrites the ID3v2 tag at the start of one device into another, exchanging its picture frames
 * and copying the audio behind it. write() parses the old tag completely and settles the new size
 * before its first output, so a tag it declines leaves the destination untouched, while a later
 * failure may leave it partly written. leadingTag() and restoreTag() treat the tag as raw bytes,
 * to put an earlier one back. Both writing paths end in copyRest(), which appends at the
 * destination's current position, so the tag must be out first.
 */
#include "ID3v2CoverWriter.h"

#include "KernelCopy.h"
#include "TagFiles.h"

#include "foundation/ErrorDomains.h"
#include "foundation/FileSaving.h"

#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kHeaderSize = 10;
constexpr qint64 kMaxTagSize = (1 << 28) - 1; // what a synchsafe 28-bit size holds
// Zero bytes put after the frames when the old size is not kept, so that a slightly larger picture
// can fit later.
constexpr qint64 kNewPadding = 1024;
// Replacing a 5 MB picture by a small one would otherwise leave megabytes of zeros in the file.
constexpr qint64 kMaxKeptPadding = 1024 * 1024;

bool isSynchsafe(const char *bytes)
{
    for (int i = 0; i < 4; ++i) {
        if (quint8(bytes[i]) & 0x80)
            return false;
    }
    return true;
}

// Joins four 7-bit groups, most significant first: 00 00 02 01 gives 2 * 128 + 1 = 257. The mask
// drops top bits, so callers test isSynchsafe() first.
quint32 synchsafeValue(const char *bytes)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 7) | (quint8(bytes[i]) & 0x7f);
    return value;
}

quint32 bigEndianValue(const char *bytes)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// Inverse of synchsafeValue(), filled from the last byte: 257 becomes 00 00 02 01. Bits above the
// lowest 28 are lost, so the size must be checked against kMaxTagSize before.
QByteArray synchsafeBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7f);
        value >>= 7;
    }
    return bytes;
}

bool isFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void setCoverWriterError(zv::Error *error, const QString &description)
{
    if (error)
        *error = zv::Error::withDescription(zv::kCocoaErrorDomain, zv::CocoaError::FileWriteUnknown,
                                            description);
}

// "The file cannot be written: No space left on device": the destination's own error, else
// the C library's code of the last call that failed (the kernel's copy).
void setWriteError(zv::Error *error, QIODevice &destination, int posixCode)
{
    if (!error)
        return;
    const auto *file = qobject_cast<QFileDevice *>(&destination);
    const QString reason = file && file->error() != QFileDevice::NoError ? file->errorString()
                           : posixCode != 0 ? QString::fromLocal8Bit(std::strerror(posixCode))
                                            : destination.errorString();
    *error = zv::Error(zv::kCocoaErrorDomain, zv::CocoaError::FileWriteUnknown,
                       {{zv::kLocalizedDescriptionKey,
                         QStringLiteral("The file cannot be written: %1").arg(reason)},
                        {zv::kLocalizedFailureReasonKey, reason}});
}

bool copyRest(QIODevice &source, QIODevice &destination, qint64 from)
{
    const KernelCopy::Result kernelCopy = KernelCopy::copyRest(source, destination, from);
    // Only Unsupported promises that nothing was written; after Failed, part of the data may be
    // out, and copying by hand would append it a second time.
    if (kernelCopy != KernelCopy::Result::Unsupported)
        return kernelCopy == KernelCopy::Result::Done;
    if (!source.seek(from))
        return false;
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (destination.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// The rendered picture frame of the last cover written: one cover is usually written into
// every file of an album, and rendering copies the picture several times.
QByteArray cachedPictureFrame(const QByteArray &pngData, int majorVersion)
{
    struct Rendered
    {
        QByteArray png;
        int majorVersion = 0;
        QByteArray frame;
    };
    static QMutex mutex;
    // Newest first. Two entries let one picture stay cached in both its ID3v2.3 and ID3v2.4 form
    // when an album mixes the versions.
    static Rendered recent[2];
    {
        const QMutexLocker lock(&mutex);
        for (const Rendered &entry : recent) {
            if (entry.majorVersion == majorVersion && entry.png == pngData)
                return entry.frame;
        }
    }
    // Rendered without the lock, so other threads can go on using the cache; two threads missing
    // at once merely render the same frame twice.
    QByteArray frame = ID3v2CoverWriter::pictureFrame(pngData, majorVersion);
    const QMutexLocker lock(&mutex);
    recent[1] = std::move(recent[0]);
    recent[0] = {pngData, majorVersion, frame};
    return frame;
}

} // namespace

QByteArray ID3v2CoverWriter::pictureFrame(const QByteArray &pngData, int majorVersion)
{
    const TagFiles::Operations *tagFiles = TagFiles::shared().operations();
    return tagFiles ? tagFiles->pictureFrame(pngData, majorVersion) : QByteArray();
}

std::optional<QByteArray> ID3v2CoverWriter::leadingTag(QIODevice &source)
{
    if (!source.seek(0))
        return std::nullopt;
    const QByteArray header = source.read(kHeaderSize);
    if (header.size() < kHeaderSize || !header.startsWith("ID3"))
        return QByteArray(); // no tag
    if (!isSynchsafe(header.constData() + 6))
        return std::nullopt;
    // The stored size leaves out the header and the 2.4 footer: a stored 257 means 267 bytes to
    // read, or 277 with a footer.
    const bool hasFooter = quint8(header[3]) == 4 && (header[5] & 0x10);
    const qint64 size
        = kHeaderSize + synchsafeValue(header.constData() + 6) + (hasFooter ? kHeaderSize : 0);
    if (size > kHeaderSize * 2 + kMaxTagSize || !source.seek(0))
        return std::nullopt;
    QByteArray tag = source.read(size);
    if (tag.size() != size)
        return std::nullopt;
    return tag;
}

// Compares the whole tag, not just its size, before writing, so a file retagged since then is
// declined. What follows the tag comes from the source as it is now, and an empty originalTag
// yields a file without a tag.
ID3v2CoverWriter::Result ID3v2CoverWriter::restoreTag(QIODevice &source, QIODevice &destination,
                                                      const QByteArray &expectedTag,
                                                      const QByteArray &originalTag,
                                                      zv::Error *error)
{
    const std::optional<QByteArray> current = leadingTag(source);
    if (!current || *current != expectedTag)
        return Result::Unsupported;
    // Cleared so that a code left by an earlier call is not reported as the reason.
    errno = 0;
    const bool ok = destination.seek(0) && destination.write(originalTag) == originalTag.size()
                    && copyRest(source, destination, current->size());
    if (!ok) {
        setWriteError(error, destination, errno);
        return Result::Failed;
    }
    return Result::Written;
}

ID3v2CoverWriter::Result ID3v2CoverWriter::write(QIODevice &source, QIODevice &destination,
                                                 const QByteArray &pngData, zv::Error *error)
{
    // The picture frame is rendered by the tag library.
    if (!pngData.isEmpty() && !TagFiles::shared().operations(error))
        return Result::Failed;
    if (!source.seek(0)) {
        setCoverWriterError(error, QStringLiteral("The file cannot be read"));
        return Result::Failed;
    }
    const QByteArray header = source.read(kHeaderSize);

    // These defaults serve a source without a tag: a 2.4 header without flags, and audioOffset 0,
    // so that the whole source is copied behind it.
    int majorVersion = 4;
    char revision = 0;
    char flags = 0;
    bool hasFooter = false;
    qint64 oldTagSize = 0;  // the frames and padding of the existing tag
    qint64 audioOffset = 0; // where what follows the tag begins
    QList<QByteArray> frames;
    int pictureIndex = -1;

    const bool hasTag = header.size() == kHeaderSize && header.startsWith("ID3");
    if (hasTag) {
        if (!isSynchsafe(header.constData() + 6))
            return Result::Unsupported;
        majorVersion = quint8(header[3]);
        revision = header[4];
        flags = header[5];
        if (majorVersion != 3 && majorVersion != 4)
            return Result::Unsupported;
        // Tag-wide unsynchronisation and extended headers (which may hold a CRC of the
        // frames) are left to TagLib.
        if (flags & 0xC0)
            return Result::Unsupported;
        hasFooter = majorVersion == 4 && (flags & 0x10);
        oldTagSize = synchsafeValue(header.constData() + 6);
        audioOffset = kHeaderSize + oldTagSize + (hasFooter ? kHeaderSize : 0);

        const QByteArray tag = source.read(oldTagSize);
        if (tag.size() != oldTagSize)
            return Result::Unsupported;
        qint64 position = 0;
        while (position + kHeaderSize <= tag.size()) {
            const char *frameHeader = tag.constData() + position;
            if (frameHeader[0] == '\0')
                break; // padding
            for (int i = 0; i < 4; ++i) {
                if (!isFrameIdCharacter(frameHeader[i]))
                    return Result::Unsupported;
            }
            if (majorVersion == 4 && !isSynchsafe(frameHeader + 4))
                return Result::Unsupported;
            // The versions spell sizes differently: 00 00 02 01 is 257 in 2.4 but 2 * 256 + 1 =
            // 513 in 2.3. Reading it the wrong way would cut the frames at wrong places.
            const qint64 size = majorVersion == 4 ? synchsafeValue(frameHeader + 4)
                                                  : bigEndianValue(frameHeader + 4);
            // Computed in 64 bits, since a 2.3 size can reach 4294967295 and adding the header
            // must not wrap before the bounds check.
            const qint64 frameSize = kHeaderSize + size;
            if (position + frameSize > tag.size())
                return Result::Unsupported;
            const QByteArray frame = tag.mid(position, frameSize);
            if (size == 0) {
                // A frame of no content is not a frame: readers stop at it (TagLib among them),
                // so a picture written after it would never be read.
            } else if (frame.startsWith("APIC")) {
                // Counts kept frames only: TIT2, APIC, TALB, APIC leaves TIT2 and TALB with index
                // 1, so the new picture goes between them.
                if (pictureIndex < 0)
                    pictureIndex = int(frames.size());
            } else {
                frames.append(frame);
            }
            position += frameSize;
        }
        // What follows the last frame must be padding; anything else is not ours to judge.
        for (qint64 i = position; i < tag.size(); ++i) {
            if (tag[i] != '\0')
                return Result::Unsupported;
        }
    }

    if (!pngData.isEmpty())
        frames.insert(pictureIndex < 0 ? frames.size() : pictureIndex,
                      cachedPictureFrame(pngData, majorVersion));
    qint64 framesSize = 0;
    for (const QByteArray &frame : frames)
        framesSize += frame.size();

    // Keep the old tag's size when the new frames fit (the audio stays where it was);
    // a footer forbids padding.
    qint64 padding = 0;
    if (!hasFooter) {
        // With 5000 old bytes, 4200 bytes of frames get 800 of padding and the size stays; 5100
        // bytes get 1024, making 6124, and the audio moves.
        padding = framesSize <= oldTagSize && oldTagSize - framesSize <= kMaxKeptPadding
                      ? oldTagSize - framesSize
                      : kNewPadding;
    }
    const qint64 newTagSize = framesSize + padding;
    // Tested before any output, because synchsafeBytes() would silently cut a larger size.
    if (newTagSize > kMaxTagSize) {
        setCoverWriterError(error, QStringLiteral("The picture is too large for an ID3v2 tag"));
        return Result::Failed;
    }

    QByteArray headerOut("ID3");
    headerOut.append(char(majorVersion));
    headerOut.append(revision);
    headerOut.append(flags);
    headerOut.append(synchsafeBytes(quint32(newTagSize)));

    errno = 0;
    // From here on, the first failed step turns ok false and the remaining writes are skipped, so
    // nothing is appended behind a gap.
    bool ok = destination.seek(0) && destination.write(headerOut) == headerOut.size();
    for (const QByteArray &frame : frames)
        ok = ok && destination.write(frame) == frame.size();
    if (ok && padding > 0)
        ok = destination.write(QByteArray(padding, '\0')) == padding;
    if (ok && hasFooter) {
        QByteArray footer = headerOut;
        footer.replace(0, 3, "3DI");
        ok = destination.write(footer) == footer.size();
    }
    // audioOffset is measured in the source, by the old tag's size; the new tag's size does not
    // enter here.
    ok = ok && copyRest(source, destination, audioOffset);
    if (!ok) {
        setWriteError(error, destination, errno);
        return Result::Failed;
    }
    return Result::Written;
}
