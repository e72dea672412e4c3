// Crate files (keyed archives) and shared crates (the JSON text of the document) as an
// import reads them: an input beginning with "{" is a shared crate, anything else a file.
#include "FuzzSupport.h"

#include "CrateFileReader.h"
#include "ZVModel.h"

#include <QSet>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const QByteArray input = zv::fuzz::bytes(data, size);
    const std::optional<CrateContents> contents
        = input.startsWith('{')
              ? CrateFileReader::readSharedCrate(QString::fromUtf8(input), QStringLiteral("mp3"))
              : CrateFileReader::readCrateFile(input);
    if (!contents)
        return 0;
    // Every item the import asks the store for, once.
    QSet<QPair<QString, qint64>> seen;
    for (const ZVOrderItemPtr &line : CrateFileReader::distinctItems(contents->items)) {
        const ZVItemPtr item = CrateFileReader::itemOfLine(line);
        if (!item)
            abort();
        const std::optional<qint64> identifier = item->identifierValue();
        if (!identifier || *identifier <= 0)
            continue;
        if (seen.contains({line->archiveClassName(), *identifier}))
            abort();
        seen.insert({line->archiveClassName(), *identifier});
    }
    return 0;
}
