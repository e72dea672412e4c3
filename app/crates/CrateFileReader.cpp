/*
 * Turns crate data from outside into a CrateContents, either from a keyed archive or from the JSON
 * text of a shared crate. Both readers check the document's outline first and give up with
 * nullopt, then go through the entries and skip those of the wrong kind. itemOfLine() is the
 * common way from an order item to its store object: the archive reader uses it to drop lines
 * without one, distinctItems() to find the identifier to compare.
 */
#include "CrateFileReader.h"

#include "ZVChart.h"
#include "ZVChartOrderItem.h"
#include "ZVRelease.h"
#include "ZVReleaseOrderItem.h"
#include "ZVTrack.h"
#include "ZVTrackOrderItem.h"

#include "foundation/Json.h"
#include "foundation/KeyedUnarchiver.h"

#include <QFile>
#include <QSet>

namespace CrateFileReader {

// Tries the three kinds of line in turn. A null line fails each cast and so gives null as well.
ZVItemPtr itemOfLine(const ZVOrderItemPtr &line)
{
    if (const auto track = std::dynamic_pointer_cast<ZVTrackOrderItem>(line))
        return track->track();
    if (const auto release = std::dynamic_pointer_cast<ZVReleaseOrderItem>(line))
        return release->releaseInfo();
    if (const auto chart = std::dynamic_pointer_cast<ZVChartOrderItem>(line))
        return chart->chart();
    return nullptr;
}

std::optional<CrateContents> readCrateFile(const QByteArray &data)
{
    const auto limits = zv::KeyedUnarchiver::untrustedLimits();
    // Checked before decoding, so oversized data costs no unarchiving work.
    if (data.size() > limits.maxBytes)
        return std::nullopt;
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(data, &error, limits);
    if (error || root.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap map = root.toMap();
    const QVariant lines = map.value(QStringLiteral("items"));
    if (!map.contains(QStringLiteral("name")) || !map.contains(QStringLiteral("version"))
        || lines.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    CrateContents contents;
    contents.name = map.value(QStringLiteral("name")).toString();
    for (const QVariant &value : lines.toList()) {
        // Objects of other classes are left out.
        const auto line = std::dynamic_pointer_cast<ZVOrderItem>(zv::archivableFromVariant(value));
        // A line that names no store object is dropped here, so callers can count on itemOfLine()
        // being non-null for the lines of a crate file.
        if (line && itemOfLine(line))
            contents.items.append(line);
    }
    return contents;
}

std::optional<CrateContents> readCrateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit is enough to know the file is too large.
    return readCrateFile(file.read(zv::KeyedUnarchiver::untrustedLimits().maxBytes + 1));
}

std::optional<CrateContents> readSharedCrate(const QString &content, const QString &format)
{
    const QVariant parsed = zv::readJson(content.toUtf8());
    // Text that is not a JSON object becomes an empty map, which then fails the name check below,
    // so one test covers both cases.
    const QVariantMap document
        = parsed.metaType() == QMetaType::fromType<QVariantMap>() ? parsed.toMap() : QVariantMap();
    if (document.value(QStringLiteral("name")).metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    CrateContents contents;
    contents.name = document.value(QStringLiteral("name")).toString();
    // Appends one list of the document. A missing key yields an empty list and adds nothing, and
    // entries that are not dictionaries are skipped. The calls below fix the order: tracks,
    // releases, charts.
    auto add = [&](const char *key, auto makeLine) {
        for (const QVariant &value : document.value(QString::fromLatin1(key)).toList()) {
            if (value.metaType() != QMetaType::fromType<QVariantMap>())
                continue;
            ZVOrderItemPtr line = makeLine(value.toMap());
            line->setFormat(format);
            contents.items.append(line);
        }
    };
    add("tracks", [](const QVariantMap &d) {
        auto line = std::make_shared<ZVTrackOrderItem>();
        line->setTrack(ZVObject::fromDictionary<ZVTrack>(d));
        return ZVOrderItemPtr(line);
    });
    add("releases", [](const QVariantMap &d) {
        auto line = std::make_shared<ZVReleaseOrderItem>();
        line->setReleaseInfo(ZVObject::fromDictionary<ZVRelease>(d));
        return ZVOrderItemPtr(line);
    });
    add("charts", [](const QVariantMap &d) {
        auto line = std::make_shared<ZVChartOrderItem>();
        line->setChart(ZVObject::fromDictionary<ZVChart>(d));
        return ZVOrderItemPtr(line);
    });
    return contents;
}

QList<ZVOrderItemPtr> distinctItems(const QList<ZVOrderItemPtr> &items)
{
    QList<ZVOrderItemPtr> distinct;
    QSet<QPair<QString, qint64>> seen;
    for (const ZVOrderItemPtr &line : items) {
        const ZVItemPtr item = itemOfLine(line);
        const std::optional<qint64> identifier = item ? item->identifierValue() : std::nullopt;
        // Only positive identifiers are compared; a line with zero, a negative one or none is kept
        // each time it occurs.
        if (identifier && *identifier > 0) {
            // The class name is part of the key because kinds may share numbers: of track 5,
            // release 5, track 5, the first two stay and the last is dropped.
            const QPair<QString, qint64> key{line->archiveClassName(), *identifier};
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        distinct.append(line);
    }
    return distinct;
}

} // namespace CrateFileReader
