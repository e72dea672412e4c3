/*
 * Checks compression and decompression in the gzip and zlib formats. Data goes round through this
 * code alone, then through Python's modules in each direction, so that a mistake made alike in
 * both halves would still show. The remaining tests cover damaged input and the limit on inflated
 * size. Failure is a null result with the error set, and an empty, non-null result is valid data.
 */
#include "foundation/Gzip.h"
#include "foundation/ErrorDomains.h"

#include "TextPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace zv;

namespace {

// Text-like bytes that compress somewhat, always the same.
QByteArray sampleData(qsizetype size)
{
    // The fixed seed makes each run see the same bytes. Only the letters a to h occur, about three
    // bits of information in each eight-bit byte, so the data shrinks but not to almost nothing.
    QRandomGenerator generator(42);
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + generator.bounded(8));
    return data;
}

// Runs the script with the input on its standard input and returns its standard output. The
// scripts use the buffer objects of sys.stdin and sys.stdout because the text streams would try to
// decode the bytes. A non-zero exit is reported with Python's error text, but the output is
// returned all the same.
QByteArray runPython(const QString &script, const QByteArray &input)
{
    QByteArray out;
    QByteArray err;
    const int code
        = test::runProcess(test::systemPython(), {QStringLiteral("-c"), script}, &out, &err, input);
    EXPECT_EQ(code, 0) << err.toStdString();
    return out;
}

} // namespace

TEST(Gzip, RoundTrips)
{
    // The inputs go from nothing to 3 MiB of zeros, which inflate from a tiny compressed form, so
    // the output is far larger than the input suggests.
    const QByteArray inputs[] = {
        QByteArray(""),
        QByteArray("hello, world"),
        sampleData(300 * 1024),
        QByteArray(3 * 1024 * 1024, '\0'),
    };
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.size());
        Error error;
        const QByteArray gz = gzipData(input, &error);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        EXPECT_TRUE(isGzipData(gz));
        const QByteArray back = gunzipData(gz, &error);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        // Needed for the empty input, where the comparison alone would also accept a null failure
        // result.
        EXPECT_FALSE(back.isNull());
        EXPECT_EQ(back, input);

        // The zlib form has another header, so isGzipData() says no, yet gunzipData() reads both
        // forms.
        const QByteArray z = zlibData(input, &error, 9);
        ASSERT_TRUE(error.isNull());
        EXPECT_FALSE(isGzipData(z));
        EXPECT_EQ(gunzipData(z, &error), input);
        EXPECT_TRUE(error.isNull());
    }
    Error error;
    // Compression levels end at 9, so 10 is refused with a null result.
    EXPECT_TRUE(gzipData("x", &error, 10).isNull());
    EXPECT_FALSE(error.isNull());
}

TEST(Gzip, PythonReadsWhatWeWrite)
{
    const QByteArray input = sampleData(200 * 1024);
    EXPECT_EQ(runPython(QStringLiteral(
                            "import gzip, sys; "
                            "sys.stdout.buffer.write(gzip.decompress(sys.stdin.buffer.read()))"),
                        gzipData(input)),
              input);
    EXPECT_EQ(runPython(QStringLiteral(
                            "import zlib, sys; "
                            "sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"),
                        zlibData(input)),
              input);
}

TEST(Gzip, WeReadWhatPythonWrites)
{
    const QByteArray input = sampleData(200 * 1024);
    Error error;
    const QByteArray gz = runPython(
        QStringLiteral("import gzip, sys; "
                       "sys.stdout.buffer.write(gzip.compress(sys.stdin.buffer.read(), 6))"),
        input);
    EXPECT_EQ(gunzipData(gz, &error), input);
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();

    const QByteArray z = runPython(
        QStringLiteral("import zlib, sys; "
                       "sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))"),
        input);
    EXPECT_EQ(gunzipData(z, &error), input);
    EXPECT_TRUE(error.isNull());

    // Two gzip members in a row (as `cat a.gz b.gz` makes) inflate to both parts.
    const QByteArray members = runPython(
        QStringLiteral(
            "import gzip, sys; "
            "sys.stdout.buffer.write(gzip.compress(b'first ') + gzip.compress(b'second'))"),
        {});
    // Stopping after the first member would give only "first " and lose the rest.
    EXPECT_EQ(gunzipData(members, &error), QByteArray("first second"));
    EXPECT_TRUE(error.isNull());
}

TEST(Gzip, TruncatedOrCorruptInputFails)
{
    const QByteArray input = sampleData(100 * 1024);
    const QByteArray gz = gzipData(input);
    ASSERT_GT(gz.size(), 100);

    // One change hits the compressed data in the middle. The other hits only the checksum: a gzip
    // file ends with four bytes of CRC-32 and four of length, so the sixth byte from the end
    // belongs to the CRC.
    QByteArray corrupt = gz;
    corrupt[gz.size() / 2] = char(corrupt[gz.size() / 2] ^ 0x55);
    QByteArray badChecksum = gz;
    badChecksum[gz.size() - 6] = char(badChecksum[gz.size() - 6] ^ 0x01);

    // "header only" is the ten-byte gzip header with no data after it. "trailer cut" loses part of
    // the length field and "zlib cut" the last checksum byte, so in both the compressed data is
    // complete and only the ending is short.
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", gz.left(10)},
        {"half", gz.left(gz.size() / 2)},
        {"trailer cut", gz.left(gz.size() - 3)},
        {"zlib cut", zlibData(input).chopped(1)},
        {"flipped byte", corrupt},
        {"bad checksum", badChecksum},
        {"not compressed", QByteArray("plain text, not compressed")},
        {"garbage after the end", gz + QByteArray("tail")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const QByteArray out = gunzipData(c.data, &error);
        EXPECT_TRUE(out.isNull());
        EXPECT_EQ(error.domain(), kCocoaErrorDomain);
        // Each kind of damage gives the same code, so a caller need not tell them apart.
        EXPECT_EQ(error.code(), CocoaError::FileReadCorruptFile);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    // Zero padding after a gzip file is tolerated, as gzip itself does.
    Error error;
    EXPECT_EQ(gunzipData(gz + QByteArray(16, '\0'), &error), input);
    EXPECT_TRUE(error.isNull());
}

TEST(Gzip, RefusesToInflatePastTheLimit)
{
    // 16 MiB of zeros compress to a few KiB: a small bomb.
    const QByteArray bomb = gzipData(QByteArray(16 * 1024 * 1024, '\0'), nullptr, 9);
    // Makes sure the premise holds: the input is well below the 1 MiB limit, so only the size of
    // the output can cause the refusal.
    ASSERT_LT(bomb.size(), 64 * 1024);
    Error error;
    EXPECT_TRUE(gunzipData(bomb, &error, 1024 * 1024).isNull());
    EXPECT_EQ(error.code(), CocoaError::FileReadCorruptFile);
    // 1024 * 1024 is 1048576, so the message names the limit that was passed.
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("1048576")));

    // The limit itself is allowed, one byte less is not.
    const QByteArray exact = gzipData(QByteArray(100000, 'x'));
    EXPECT_EQ(gunzipData(exact, &error, 100000).size(), 100000);
    // The error still held the refusal from the call before, so a successful call has to clear it.
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(gunzipData(exact, &error, 99999).isNull());
    EXPECT_FALSE(error.isNull());
}
