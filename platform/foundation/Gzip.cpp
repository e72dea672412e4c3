/*
 * Compresses bytes to gzip or zlib form and inflates either, from memory to memory through a 64
 * KiB buffer. gzipData() and zlibData() differ only in the window bits they give to compress().
 * gunzipData() runs its own loop, because it also joins gzip members, bounds the output and judges
 * the bytes after the end. Both directions reset *error on entry and return a null QByteArray on
 * failure, so null and empty must be kept apart. Once a z_stream is set up, each way out has to
 * end it, or its memory leaks.
 */
#include "Gzip.h"

#include "ErrorDomains.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zv {

namespace {

constexpr int kWindowBits = 15;  // 32 KiB window, the largest
constexpr int kGzipWrapper = 16; // added to the window bits: gzip header and trailer
constexpr int kAutoWrapper = 32; // added to the window bits: gzip or zlib, by the header
constexpr qsizetype kChunk = 64 * 1024;
// zlib counts in uInt: feed larger buffers in slices.
constexpr qsizetype kMaxSlice = qsizetype(std::numeric_limits<uInt>::max() / 2);

void setError(Error *error, qint64 code, const QString &description)
{
    if (error)
        *error = Error::withDescription(kCocoaErrorDomain, code, description);
}

QString zlibMessage(const z_stream &stream, int status)
{
    // zlib leaves msg null for some failures; the general text for the status then stands in.
    if (stream.msg)
        return QString::fromLatin1(stream.msg);
    return QString::fromLatin1(zError(status));
}

QByteArray compress(const QByteArray &data, int windowBits, int level, Error *error)
{
    if (error)
        *error = Error();
    if (level < -1 || level > 9) {
        setError(error, CocoaError::FileWriteUnknown,
                 QStringLiteral("Invalid compression level %1").arg(level));
        return QByteArray();
    }
    // The zeroed allocator fields make zlib use its own default allocator.
    z_stream stream{};
    int status = deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        setError(error, CocoaError::FileWriteUnknown,
                 QStringLiteral("Compression failed: %1").arg(zlibMessage(stream, status)));
        return QByteArray();
    }

    QByteArray out;
    const char *input = data.constData();
    qsizetype remaining = data.size();
    char buffer[kChunk];
    // The body runs at least once, so empty data still gives a complete stream: its slice is 0
    // bytes and goes straight to Z_FINISH.
    do {
        const qsizetype slice = std::min(remaining, kMaxSlice);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
        stream.avail_in = uInt(slice);
        input += slice;
        remaining -= slice;
        // Z_FINISH closes the stream, so it may go only with the last slice.
        const int flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean that more output is waiting, so deflate() is called until it
        // leaves room. An output of 150000 bytes from one slice comes in rounds of 65536, 65536
        // and 18928.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = uInt(kChunk);
            status = deflate(&stream, flush);
            // Z_BUF_ERROR is let through: it only says that a call had nothing to do, which can
            // follow a round that filled the buffer exactly. The check for Z_STREAM_END after the
            // loops catches a stream left unfinished.
            if (status == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                setError(error, CocoaError::FileWriteUnknown,
                         QStringLiteral("Compression failed: %1").arg(zlibMessage(stream, status)));
                return QByteArray();
            }
            out.append(buffer, kChunk - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (remaining > 0);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        setError(error, CocoaError::FileWriteUnknown, QStringLiteral("Compression failed"));
        return QByteArray();
    }
    return out;
}

bool hasGzipMagic(const char *bytes, qsizetype size)
{
    // Where char is signed, 0x8b would read as -117 and never match without the cast to uchar.
    return size >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b;
}

} // namespace

QByteArray gzipData(const QByteArray &data, Error *error, int level)
{
    return compress(data, kWindowBits + kGzipWrapper, level, error);
}

QByteArray zlibData(const QByteArray &data, Error *error, int level)
{
    return compress(data, kWindowBits, level, error);
}

bool isGzipData(const QByteArray &data)
{
    return hasGzipMagic(data.constData(), data.size());
}

QByteArray gunzipData(const QByteArray &data, Error *error, qint64 maxInflatedSize)
{
    if (error)
        *error = Error();
    const auto fail = [error](const QString &description) {
        setError(error, CocoaError::FileReadCorruptFile, description);
        return QByteArray();
    };
    if (data.isEmpty())
        return fail(QStringLiteral("No compressed data"));

    z_stream stream{};
    int status = inflateInit2(&stream, kWindowBits + kAutoWrapper);
    if (status != Z_OK)
        return fail(QStringLiteral("Decompression failed: %1").arg(zlibMessage(stream, status)));

    QByteArray out;
    const char *input = data.constData();
    qsizetype remaining = data.size();
    // Remembered for the end of the stream, where further members and zero padding are accepted
    // after gzip but not after zlib.
    bool gzipMember = hasGzipMagic(input, remaining);
    char buffer[kChunk];
    for (;;) {
        // A new slice is handed over only when zlib has used up the last one, since replacing
        // next_in earlier would lose unread bytes.
        if (stream.avail_in == 0 && remaining > 0) {
            const qsizetype slice = std::min(remaining, kMaxSlice);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
            stream.avail_in = uInt(slice);
            input += slice;
            remaining -= slice;
        }
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = uInt(kChunk);
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = kChunk - qsizetype(stream.avail_out);
        // Z_BUF_ERROR is not in this list because it is not fatal; the end of the loop deals with
        // it.
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR
            || status == Z_STREAM_ERROR) {
            const QString message = zlibMessage(stream, status);
            inflateEnd(&stream);
            return fail(QStringLiteral("Corrupt compressed data: %1").arg(message));
        }
        // Tested before the append, so out never holds more than the limit. Reaching it exactly is
        // allowed: with a limit of 100, 90 bytes plus 10 pass and 90 plus 11 fail.
        if (qint64(out.size()) + produced > maxInflatedSize) {
            inflateEnd(&stream);
            return fail(QStringLiteral("Decompressed data exceeds the limit of %1 bytes")
                            .arg(maxInflatedSize));
        }
        out.append(buffer, produced);

        if (status == Z_STREAM_END) {
            // What is left after the end of the stream: another gzip member, the zero
            // padding some writers leave behind a gzip file, or garbage.
            const char *rest = reinterpret_cast<const char *>(stream.next_in);
            // Counts both what zlib left of the current slice and what has not been handed to it
            // yet.
            const qsizetype restSize = qsizetype(stream.avail_in) + remaining;
            if (restSize == 0)
                break;
            // The unread bytes are contiguous in data: next_in points into it.
            if (gzipMember && hasGzipMagic(rest, std::min<qsizetype>(restSize, 2))) {
                // The reset keeps the window bits and the input position, so the next round reads
                // the new member's header and its output joins what is already in out.
                inflateReset(&stream);
                continue;
            }
            const bool zeros
                = gzipMember && std::all_of(rest, rest + restSize, [](char c) { return c == 0; });
            if (zeros)
                break;
            inflateEnd(&stream);
            return fail(QStringLiteral("Unexpected data after the end of the compressed stream"));
        }
        // Truncation needs both counts at 0. A Z_BUF_ERROR while data remains only leads to
        // another round, which supplies the next slice.
        if (status == Z_BUF_ERROR || (produced == 0 && stream.avail_in == 0 && remaining == 0)) {
            // No progress possible: the input ended inside the stream.
            if (stream.avail_in == 0 && remaining == 0) {
                inflateEnd(&stream);
                return fail(QStringLiteral("Truncated compressed data"));
            }
        }
    }
    inflateEnd(&stream);
    // A valid stream may inflate to nothing, and appending 0 bytes leaves out null; the empty
    // array keeps this success apart from a failure.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

} // namespace zv
