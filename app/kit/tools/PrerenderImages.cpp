// zv_prerender_images OUTPUT RESOURCE_FILE...: draws every vector image that the resource files
// list under the prefix "/images" as the application would (zvRenderSvgImage), and writes the
// table zvUsePrerenderedImages reads (its layout in SvgImage.h). Images with text are left to be
// drawn at run time, with the fonts of the machine they are shown on. A name that two resource
// files give to different images fails the build: which one a look-up found would depend on
// which resource file the program registered first.
#include "SvgImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstring>

namespace {

// An unreadable file gives empty bytes, as an empty file does; main reports it when it opens the
// file to draw it.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Name (as zvImageNamed is asked for it) -> file, of every vector image the resource file lists;
// a name listed before with another image goes into *ambiguous.
bool readResourceFile(const QString &path, QMap<QString, QString> *images, QSet<QString> *ambiguous)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zv_prerender_images: cannot read %s\n", qPrintable(path));
        return false;
    }
    // Paths in a resource file are relative to its own folder, not to the working directory.
    const QDir folder = QFileInfo(path).absoluteDir();
    QXmlStreamReader xml(&file);
    QString prefix;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
            // Has to follow the reading of the alias: readElementText moves the reader on to the
            // end tag, where the attributes are gone.
            const QString source = xml.readElementText().trimmed();
            const QString name = alias.isEmpty() ? source : alias;
            if (prefix != QLatin1String("/images") || !name.endsWith(QLatin1String(".svg")))
                continue;
            const QString file = folder.absoluteFilePath(source);
            // Names are kept without ".svg", so "play.svg" is listed as "play". A repeated name is
            // accepted when both files hold the same bytes.
            const auto listed = images->constFind(name.chopped(4));
            if (listed != images->constEnd() && contents(*listed) != contents(file))
                ambiguous->insert(listed.key());
            images->insert(name.chopped(4), file);
        }
    }
    // Malformed XML also ends the loop above, so only this check tells it from a complete file.
    if (xml.hasError()) {
        std::fprintf(stderr, "zv_prerender_images: %s: %s\n", qPrintable(path),
                     qPrintable(xml.errorString()));
        return false;
    }
    return true;
}

// Writes the bytes in the order of the machine running the tool, so the table suits readers with
// the same byte order.
void append(QByteArray &out, quint32 value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void append(QByteArray &out, quint64 value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, which loads the platform plugin as it is
    // constructed; drawing then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: zv_prerender_images OUTPUT RESOURCE_FILE...\n");
        return 2;
    }
    QMap<QString, QString> files;
    QSet<QString> ambiguous;
    // All resource files are read before clashes are reported, so one run names every ambiguous
    // image.
    for (const QString &resourceFile : arguments.mid(2)) {
        if (!readResourceFile(resourceFile, &files, &ambiguous))
            return 1;
    }
    for (const QString &name : std::as_const(ambiguous))
        std::fprintf(stderr, "zv_prerender_images: two different images are named \"%s\"\n",
                     qPrintable(name));
    if (!ambiguous.isEmpty())
        return 1;

    struct Drawn
    {
        QByteArray name;
        QImage image;
    };
    QList<Drawn> drawn;
    qreal pixelRatio = 0;
    // QMap walks its keys in order, so the table's entries come out sorted by name.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile svg(it.value());
        if (!svg.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zv_prerender_images: cannot read %s\n", qPrintable(it.value()));
            return 1;
        }
        if (svg.readAll().contains("<text"))
            continue;
        const QImage image = zvRenderSvgImage(it.value());
        // The pixels are copied as they are and the header holds a single pixel ratio, so every
        // image must share this format and ratio. A ratio of 0 means that none has been drawn yet.
        if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied
            || (pixelRatio != 0 && image.devicePixelRatio() != pixelRatio)) {
            std::fprintf(stderr, "zv_prerender_images: cannot draw %s\n", qPrintable(it.value()));
            return 1;
        }
        pixelRatio = image.devicePixelRatio();
        // Names become UTF-8 here, so the table's name lengths and offsets count bytes, not
        // characters.
        drawn.append({it.key().toUtf8(), image});
    }

    using namespace zv::prerendered;
    QByteArray names;
    // The table runs header, entries, names, pixels. All offsets are worked out before anything is
    // written, so the appends below must keep to the same order and sizes.
    qsizetype namesAt = kHeaderSize + kEntrySize * drawn.size();
    for (const Drawn &image : std::as_const(drawn))
        names += image.name;
    // Rounds up to a multiple of 16: names ending at 100 put the first pixels at 112.
    qsizetype pixelsAt = (namesAt + names.size() + 15) / 16 * 16;

    QByteArray out(kMagic, sizeof kMagic);
    append(out, quint32(drawn.size()));
    // The ratio is stored in hundredths, so 2.0 becomes 200.
    append(out, quint32(qRound(pixelRatio * 100)));
    qsizetype nameAt = namesAt;
    qsizetype at = pixelsAt;
    for (const Drawn &image : std::as_const(drawn)) {
        // An entry is four 32-bit numbers and one 64-bit number, 24 bytes; kEntrySize has to
        // agree, or every offset after the entries is wrong.
        append(out, quint32(nameAt));
        append(out, quint32(image.name.size()));
        append(out, quint32(image.image.width()));
        append(out, quint32(image.image.height()));
        append(out, quint64(at));
        nameAt += image.name.size();
        // Has to match the padding written below: a 5 by 5 image at 112 takes 100 bytes, ends at
        // 212, and the next starts at 224.
        at = (at + qsizetype(image.image.width()) * image.image.height() * 4 + 15) / 16 * 16;
    }
    out += names;
    for (const Drawn &image : std::as_const(drawn)) {
        // Pads to the offset promised in the entry: at 212 it adds 12 bytes. The outer remainder
        // makes it add none, rather than 16, when the size is already a multiple.
        out.append(QByteArray((16 - out.size() % 16) % 16, '\0'));
        // Copies row by row, exactly four bytes a pixel, so any padding at the end of the image's
        // own lines stays out of the table.
        for (int y = 0; y < image.image.height(); ++y)
            out.append(reinterpret_cast<const char *>(image.image.constScanLine(y)),
                       qsizetype(image.image.width()) * 4);
    }

    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier output as
    // it was.
    QSaveFile output(arguments.at(1));
    if (!output.open(QIODevice::WriteOnly) || output.write(out) != out.size() || !output.commit()) {
        std::fprintf(stderr, "zv_prerender_images: cannot write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
