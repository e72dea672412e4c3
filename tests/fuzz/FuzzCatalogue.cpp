// The catalogue model made from store XML: every kind of store element through the cache,
// with the objects' archive forms written as the crates and stored lists write them.
#include "FuzzSupport.h"

#include "ZVModel.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/XmlDocument.h"

#include <QSet>

namespace {

// Each object read, once: both readings of an element (first sight, then a refresh) give the
// one cached object, and nested elements name the same objects again and again.
struct ReadObjects
{
    QSet<const ZVCacheable *> seen;
    QVariantList objects; // in reading order
};

template<class T>
void readAll(const zv::XmlDocument &document, const char *name, ReadObjects *read)
{
    const QList<zv::XmlNode> elements
        = document.nodesForXPath(QStringLiteral("//%1").arg(QLatin1String(name)));
    for (const zv::XmlNode &element : elements) {
        for (const bool validate : {false, true}) {
            if (const std::shared_ptr<T> object
                = ZVCache::sharedInstance().objectForElement<T>(element, validate)) {
                if (!read->seen.contains(object.get())) {
                    read->seen.insert(object.get());
                    read->objects.append(zv::archivableVariant(object));
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const zv::XmlDocument document = zv::XmlDocument::fromData(zv::fuzz::bytes(data, size));
    if (document.isNull())
        return 0;
    ReadObjects read;
    readAll<ZVTrack>(document, "track", &read);
    readAll<ZVRelease>(document, "release", &read);
    readAll<ZVChart>(document, "chart", &read);
    readAll<ZVLabel>(document, "label", &read);
    readAll<ZVPerformer>(document, "performer", &read);
    readAll<ZVGenre>(document, "genre", &read);
    readAll<ZVFeature>(document, "feature", &read);
    readAll<ZVOrder>(document, "order", &read);
    readAll<ZVDownload>(document, "download", &read);
    // Archived together, so that the graph of shared objects is written once: every object's
    // coding runs, as when the crates and stored lists archive them one by one.
    (void)zv::KeyedArchiver::archivedDataWithRootObject(read.objects);
    // Each input starts from an empty cache: a release kept from earlier inputs would merge in
    // the performers of every later one naming its identifier, and its archive would grow
    // without end (the runs slowed to a few dozen a second and grew by hundreds of MB).
    ZVCache::sharedInstance().removeAllObjects();
    return 0;
}
