// The images the build draws ahead are the pixels the application would draw itself, and they
// are read in place.
#include "ImageNamed.h"
#include "PrerenderedImages.h"
#include "SvgImage.h"

#include <QDirIterator>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <cstring>

// Every resource file with images under "/images" (Q_INIT_RESOURCE outside any namespace).
void initImageResources()
{
    // Q_INIT_RESOURCE forces the registration of a resource set that was linked from a static
    // library, where the linker may drop an initialiser nothing refers to. A set left out here
    // could be missing from the directory walk in the first test, and its entries would then be
    // reported as not among the resources.
    Q_INIT_RESOURCE(artworktagger);
    Q_INIT_RESOURCE(artist);
    Q_INIT_RESOURCE(browser);
    Q_INIT_RESOURCE(lists);
    Q_INIT_RESOURCE(cratesimages);
    Q_INIT_RESOURCE(cratesummaryimages);
    Q_INIT_RESOURCE(downloadsimages);
    Q_INIT_RESOURCE(kitcontrols);
    Q_INIT_RESOURCE(kittheme);
    Q_INIT_RESOURCE(ofinterest);
    Q_INIT_RESOURCE(player);
    Q_INIT_RESOURCE(preferences);
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(shellwindow);
}

namespace {

const uchar *table()
{
    return zvPrerenderedImages;
}

qsizetype tableSize()
{
    return zvPrerenderedImagesEnd - zvPrerenderedImages;
}

// Copied byte by byte with memcpy because a uchar pointer promises no alignment for a 32-bit read.
// The value is taken in the machine's byte order, and nothing checks the offset: the caller keeps
// offset + 4 within the table.
quint32 at32(qsizetype offset)
{
    quint32 value;
    std::memcpy(&value, table() + offset, sizeof value);
    return value;
}

// The names in the table, read by its layout.
QStringList tableNames()
{
    using namespace zv::prerendered;
    // The count sits at byte 8 of the header. Each entry begins with the name's offset from the
    // start of the table, then its length in bytes four bytes later, so no terminator is needed.
    QStringList names;
    for (quint32 i = 0; i < at32(8); ++i) {
        const qsizetype entry = kHeaderSize + qsizetype(i) * kEntrySize;
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(table() + at32(entry)),
                                       at32(entry + 4)));
    }
    return names;
}

// A pointer inside the table proves that the image shares its bytes; a copy would live elsewhere.
// constBits() matters, since bits() could detach and make that copy itself.
bool isInTable(const QImage &image)
{
    return image.constBits() >= table() && image.constBits() < table() + tableSize();
}

} // namespace

TEST(PrerenderedImages, EveryVectorImageIsDrawnAheadWithTheApplicationsPixelsAndReadInPlace)
{
    initImageResources();
    ASSERT_TRUE(zvUsePrerenderedImages(table(), tableSize()));
    const QStringList names = tableNames();

    // Every vector image of the resources is in the table but one with text (drawn with the
    // fonts of the machine that shows it).
    QSet<QString> expected;
    // Cuts the path down to the name: ":/images/" is 9 characters and ".svg" is 4, so
    // ":/images/style_32.svg" gives "style_32".
    for (QDirIterator it(QStringLiteral(":/images"), {QStringLiteral("*.svg")}); it.hasNext();)
        expected.insert(it.next().mid(9).chopped(4));
    ASSERT_GT(expected.size(), 100);
    expected.remove(QStringLiteral("style_32"));
    const QSet<QString> listed(names.cbegin(), names.cend());
    // The set differences are joined into a string so that a failure prints the names concerned.
    EXPECT_EQ(QStringList((expected - listed).values()).join(u' ').toStdString(), "")
        << "drawn at run time";
    EXPECT_EQ(QStringList((listed - expected).values()).join(u' ').toStdString(), "")
        << "not among the resources";

    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage drawn = zvRenderSvgImage(QStringLiteral(":/images/%1.svg").arg(name));
        const QImage read = zvImageNamed(name);
        EXPECT_TRUE(isInTable(read));
        EXPECT_EQ(read.devicePixelRatio(), drawn.devicePixelRatio());
        ASSERT_EQ(read.size(), drawn.size());
        ASSERT_EQ(read.format(), drawn.format());
        EXPECT_TRUE(read == drawn);
    }
    // An image with text is drawn when asked for.
    const QImage text = zvImageNamed(QStringLiteral("style_32"));
    EXPECT_FALSE(text.isNull());
    EXPECT_FALSE(isInTable(text));
}

TEST(PrerenderedImages, ATableThatIsNotWholeIsNotTaken)
{
    using namespace zv::prerendered;
    QByteArray whole(reinterpret_cast<const char *>(table()), tableSize());
    const quint32 count = at32(8);
    // The cases below rewrite the first entry and cut the list at half its count, so there has to
    // be an entry.
    ASSERT_GT(count, 0u);
    // Overwrites the 64-bit pixel offset, 16 bytes into the first entry. data() detaches the copy,
    // so `whole` stays intact for the other cases.
    const auto withPixelsAt = [&](quint64 offset) {
        QByteArray copy = whole;
        std::memcpy(copy.data() + kHeaderSize + 16, &offset, sizeof offset);
        return copy;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Each case breaks one thing. The other magic keeps the length, and `| 1` makes an offset near
    // the middle odd: a size of 1000 gives 501, inside the table but misaligned.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"another magic", QByteArray("ZVIMAGEZ") + whole.mid(8)},
        {"cut inside the entries", whole.left(kHeaderSize + kEntrySize * (count / 2))},
        {"cut inside the last image's pixels", whole.chopped(5)},
        {"pixels past the end", withPixelsAt(quint64(whole.size()))},
        {"pixels not aligned", withPixelsAt(quint64(whole.size() / 2) | 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(zvUsePrerenderedImages(reinterpret_cast<const uchar *>(c.bytes.constData()),
                                            c.bytes.size()));
    }
}
