/*
 * Finds images by name: first in a process-wide cache, then in a table of ready-drawn pixels, then
 * among the resources as SVG or PNG. zvUsePrerenderedImages checks and installs the table, and
 * zvRegisterImage writes straight into the cache, where its image wins over the other sources.
 * Cache and table have no lock, so calls from several threads must not overlap. Images from the
 * table point into its memory, which must stay mapped and unchanged while they are in use.
 */
#include "ImageNamed.h"

#include "KitResources.h"
#include "SvgImage.h"

#include <QFile>
#include <QHash>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

QHash<QString, QImage> &imageCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// Where each image drawn ahead lies in the table zvUsePrerenderedImages was given.
struct PrerenderedImage
{
    const uchar *pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct PrerenderedTable
{
    QHash<QString, PrerenderedImage> images;
    qreal pixelRatio = 1;
};

PrerenderedTable &prerendered()
{
    static PrerenderedTable table;
    return table;
}

quint32 readUInt32(const uchar *at)
{
    quint32 value;
    // Copied because the address may not be aligned for a direct read; the bytes are taken in the
    // machine's own order.
    std::memcpy(&value, at, sizeof value);
    return value;
}

quint64 readUInt64(const uchar *at)
{
    quint64 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

QString withoutExtension(const QString &name)
{
    // "play.png" and "play" share one key; another extension stays part of the name.
    return name.endsWith(QLatin1String(".png")) ? name.chopped(4) : name;
}

} // namespace

bool zvUsePrerenderedImages(const uchar *data, qsizetype size)
{
    using namespace zv::prerendered;
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return false;
    const quint64 count = readUInt32(data + 8);
    const quint32 ratio = readUInt32(data + 12);
    const auto total = quint64(size);
    // Limits the count to the entries that fit behind the header, so the loop reads inside the
    // table.
    if (ratio == 0 || count > (total - kHeaderSize) / kEntrySize)
        return false;
    QHash<QString, PrerenderedImage> images;
    images.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        const uchar *entry = data + kHeaderSize + i * kEntrySize;
        // Widened to 64 bits, and tested below by subtracting from total instead of adding, so
        // that nothing wraps. The largest image allowed, 16384 by 16384, needs 2^30 bytes.
        const quint64 nameOffset = readUInt32(entry);
        const quint64 nameLength = readUInt32(entry + 4);
        const quint64 width = readUInt32(entry + 8);
        const quint64 height = readUInt32(entry + 12);
        const quint64 pixels = readUInt64(entry + 16);
        // Every part inside the table, or none of it is used.
        if (nameOffset > total || nameLength > total - nameOffset || width == 0 || height == 0
            || width > 0x4000 || height > 0x4000 || pixels % 16 != 0 || pixels > total
            || width * height * 4 > total - pixels)
            return false;
        images.insert(QString::fromUtf8(reinterpret_cast<const char *>(data + nameOffset),
                                        qsizetype(nameLength)),
                      {data + pixels, int(width), int(height)});
    }
    // Installed only once every entry has passed, so a refused table leaves the earlier one in
    // place. Images already in the cache stay there.
    prerendered().images = std::move(images);
    // The ratio is stored in hundredths: 150 means 1.5.
    prerendered().pixelRatio = ratio / 100.0;
    // Only the pages of the images drawn are to be read in, not their neighbours' as well.
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so the range shrinks to the whole pages inside the data:
    // with pages of 4096 bytes, addresses 5000 to 20000 become 8192 to 16384.
    const quintptr first = (quintptr(data) + page - 1) / page * page;
    const quintptr end = (quintptr(data) + quintptr(size)) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_RANDOM);
    return true;
}

void zvRegisterImage(const QString &name, const QImage &image)
{
    imageCache().insert(withoutExtension(name), image);
}

QImage zvImageNamed(const QString &fullName)
{
    zvInitKitResources();
    QHash<QString, QImage> &cache = imageCache();
    const QString name = withoutExtension(fullName);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;

    QImage image;
    const PrerenderedTable &table = prerendered();
    if (const auto ahead = table.images.constFind(name); ahead != table.images.constEnd()) {
        // The table's own bytes, read-only: nothing is drawn or copied.
        image = QImage(ahead->pixels, ahead->width, ahead->height, qsizetype(ahead->width) * 4,
                       QImage::Format_ARGB32_Premultiplied);
        // The size in pixels stays as it is; at a ratio of 2 an image 32 pixels wide is drawn 16
        // wide.
        image.setDevicePixelRatio(table.pixelRatio);
    } else {
        const QString svg = QStringLiteral(":/images/%1.svg").arg(name);
        const QString png = QStringLiteral(":/images/%1.png").arg(name);
        if (QFile::exists(svg))
            image = zvRenderSvgImage(svg);
        else if (QFile::exists(png))
            image.load(png);
    }
    // A failed search is not remembered, so the name is looked up again next time and a table
    // installed meanwhile can supply it.
    if (!image.isNull())
        cache.insert(name, image);
    return image;
}
