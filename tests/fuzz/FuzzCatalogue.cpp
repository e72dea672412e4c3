// The catalogue model made from store XML: every kind of store element through the cache,
// with the objects' archive forms written as the crates and stored lists write them.
#include "FuzzSupport.h"

#include "ZVModel.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/XmlDocument.h"

namespace {

template<class T>
void readAll(const zv::XmlDocument &document, const char *name)
{
    const QList<zv::XmlNode> elements
        = document.nodesForXPath(QStringLiteral("//%1").arg(QLatin1String(name)));
    for (const zv::XmlNode &element : elements) {
        for (const bool validate : {false, true}) {
            const std::shared_ptr<T> object
                = ZVCache::sharedInstance().objectForElement<T>(element, validate);
            if (object)
                (void)zv::KeyedArchiver::archivedDataWithRootObject(object);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const zv::XmlDocument document = zv::XmlDocument::fromData(zv::fuzz::bytes(data, size));
    if (!document.isNull()) {
        readAll<ZVTrack>(document, "track");
        readAll<ZVRelease>(document, "release");
        readAll<ZVChart>(document, "chart");
        readAll<ZVLabel>(document, "label");
        readAll<ZVPerformer>(document, "performer");
        readAll<ZVGenre>(document, "genre");
        readAll<ZVFeature>(document, "feature");
        readAll<ZVOrder>(document, "order");
        readAll<ZVDownload>(document, "download");
    }
    return 0;
}
