/*
 * Turns an image into PNG bytes in memory. encode() first has pngRows() bring the pixels to one of
 * four 8-bit layouts, then sets the header, palette, profile and resolution, and lastly writes the
 * rows from top to bottom. libpng passes its output to appendToBuffer(), which adds it to the
 * result.
 */
#include "CoverPng.h"

#include <QColorSpace>
#include <QImage>
#include <QList>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

namespace {

void appendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Memory output needs no flush, but a null callback would make libpng use its default one, which
// treats the io pointer as a FILE.
void flushNothing(png_structp) {}

// libpng reports errors by a long jump back to encode(); the message itself is not needed.
[[noreturn]] void failEncoding(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The rows libpng takes: 8-bit channels in PNG's order.
QImage pngRows(const QImage &image, int *colourType)
{
    // Tested before the alpha channel, so that an indexed image with translucent colours keeps its
    // palette. One-bit images widen to a byte per pixel, matching the depth of 8 in the header.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB) {
        *colourType = PNG_COLOR_TYPE_PALETTE;
        return image.convertToFormat(QImage::Format_Indexed8);
    }
    if (image.format() == QImage::Format_Grayscale8) {
        *colourType = PNG_COLOR_TYPE_GRAY;
        return image;
    }
    // PNG stores colour not multiplied by alpha; the conversion also undoes premultiplied formats.
    if (image.hasAlphaChannel()) {
        *colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        return image.convertToFormat(QImage::Format_RGBA8888);
    }
    *colourType = PNG_COLOR_TYPE_RGB;
    return image.convertToFormat(QImage::Format_RGB888);
}

// Frees the libpng structures on each return from encode(); the null initial values cover a
// creation that failed halfway.
struct Writer
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

} // namespace

namespace CoverPng {

QByteArray encode(const QImage &image)
{
    if (image.isNull())
        return {};
    int colourType = PNG_COLOR_TYPE_RGB;
    const QImage rows = pngRows(image, &colourType);
    // A conversion gives a null image when its memory cannot be allocated.
    if (rows.isNull())
        return {};
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile()
                                                            : QByteArray();

    // A 1000 by 1000 RGB image has 3000 bytes per line, so 1,501,024 bytes are reserved; longer
    // output still grows the array.
    QByteArray bytes;
    // Photographs hardly shrink: room for about the raw size up front.
    bytes.reserve(qsizetype(rows.bytesPerLine()) * rows.height() / 2 + 1024);
    Writer writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failEncoding,
                                         ignoreWarning);
    if (!writer.png)
        return {};
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info)
        return {};
    // Must precede the calls that report errors through failEncoding(), which resumes here with 1
    // and so yields an empty result.
    if (setjmp(png_jmpbuf(writer.png)))
        return {};
    png_set_write_fn(writer.png, &bytes, appendToBuffer, flushNothing);
    png_set_IHDR(writer.png, writer.info, png_uint_32(rows.width()), png_uint_32(rows.height()),
                 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // The colours, and the alpha of each up to the last translucent one.
        const QList<QRgb> table = rows.colorTable();
        std::vector<png_color> palette;
        std::vector<png_byte> alpha;
        for (const QRgb colour : table) {
            palette.push_back({png_byte(qRed(colour)), png_byte(qGreen(colour)),
                               png_byte(qBlue(colour))});
            alpha.push_back(png_byte(qAlpha(colour)));
        }
        // PNG readers take missing entries as opaque: alphas 0, 255, 128, 255 are cut to 0, 255,
        // 128, and a fully opaque palette gets no tRNS chunk.
        while (!alpha.empty() && alpha.back() == 255)
            alpha.pop_back();
        png_set_PLTE(writer.png, writer.info, palette.data(), int(palette.size()));
        if (!alpha.empty())
            png_set_tRNS(writer.png, writer.info, alpha.data(), int(alpha.size()), nullptr);
    }
    // Palette indices do not predict one another: those rows stay unfiltered.
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE,
                   colourType == PNG_COLOR_TYPE_PALETTE ? PNG_FILTER_NONE : PNG_FILTER_PAETH);
    png_set_compression_strategy(writer.png, Z_RLE);
    png_set_compression_level(writer.png, 1);
    png_set_compression_buffer_size(writer.png, 1 << 16);
    if (!profile.isEmpty())
        png_set_iCCP(writer.png, writer.info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()),
                     png_uint_32(profile.size()));
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(writer.png, writer.info, png_uint_32(image.dotsPerMeterX()),
                     png_uint_32(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
    // Writes the chunks set so far, so the palette, profile and resolution must be set before it.
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(writer.png, const_cast<png_bytep>(rows.constScanLine(y)));
    png_write_end(writer.png, writer.info);
    return bytes;
}

} // namespace CoverPng
