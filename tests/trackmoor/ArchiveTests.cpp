#include "ModelTestSupport.h"

#include "foundation/Json.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace modeltest;

namespace {

ZVImagePtr image(const QString &ref, const QString &large, const QString &small = QString())
{
    auto result = std::make_shared<ZVImage>(ref);
    result->setLargeUrl(large);
    result->setSmallUrl(small);
    return result;
}

ZVPerformerPtr performer(qint64 id, const QString &name, const QString &ref)
{
    auto result = std::make_shared<ZVPerformer>();
    result->setIdentifier(id);
    result->setName(name);
    result->setRef(ref);
    return result;
}

// A track with a release (with a cover and tracks), label, genre and two performers.
ZVTrackPtr sampleTrack()
{
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(55);
    label->setName(QStringLiteral("Moor Records"));
    label->setImages({{ZVImageLabelRef, image(ZVImageLabelRef, "http://m/label.jpg")}});
    auto genre = std::make_shared<ZVGenre>();
    genre->setIdentifier(9);
    genre->setName(QStringLiteral("Deep House"));
    genre->setIsHidden(true);

    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(123);
    release->setName(QStringLiteral("Deep Blue EP"));
    release->setImages(
        {{ZVImageReleaseRef, image(ZVImageReleaseRef, "1234567.jpg", "http://m/s.jpg")}});
    release->setCatalogNumber(QStringLiteral("MOOR042"));
    release->setExclusive(true);
    release->setDiscount(2.5);
    release->setPriceEUR(9.99);
    release->setLabel(label);
    release->setGenre(genre);

    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(1001);
    track->setName(QStringLiteral("Blue One"));
    track->setMixName(QStringLiteral("Original Mix"));
    track->setTrackLength(QStringLiteral("6:12"));
    track->setTrackNumber(3);
    track->setUrl(QStringLiteral("http://p/1001.mp3"));
    track->setPrice(1.99);
    track->setPriceUSD(1.99);
    track->setDiscountPriceUSD(1.49);
    track->setDateAdded(QDateTime(QDate(2009, 3, 15), QTime(8, 0), Qt::UTC));
    track->setLabel(label);
    track->setGenre(genre);
    track->setPerformers({performer(7, "Anna Artist", "Artist"), performer(8, "Zed", "Remixer")});
    track->setAudioFormat(QStringLiteral("wav"));
    track->setIsValidTerritory(true);
    track->setFulfillment(QStringLiteral("purchase"));
    track->setReleaseInfo(release);
    // The release's own list holds a track without a back reference, so the sample does not
    // form a reference cycle.
    auto listed = std::make_shared<ZVTrack>();
    listed->setIdentifier(1001);
    release->setTracks({listed});
    release->setNumberOfTracks(1);
    return track;
}

template<class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T> &object)
{
    zv::Error error;
    const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(
        object, zv::PropertyListFormat::Binary, &error);
    EXPECT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
    auto back = zv::KeyedUnarchiver::unarchiveObjectOfClass<T>(
        data, &error, zv::KeyedUnarchiver::untrustedLimits());
    EXPECT_TRUE(back) << error.localizedDescription().toStdString();
    return back;
}

} // namespace

TEST(Archive, TrackRoundTripKeepsItsReleaseImageButNoTracks)
{
    ScopedDefaults defaults({{QStringLiteral("currencyId"), QStringLiteral("1")}});
    const ZVTrackPtr track = sampleTrack();
    const ZVTrackPtr back = roundTrip(track);
    ASSERT_TRUE(back);
    EXPECT_NE(back, track);
    EXPECT_TRUE(ZVObject::isEqual(back, track));
    EXPECT_EQ(back->name(), track->name());
    EXPECT_EQ(back->mixName(), QStringLiteral("Original Mix"));
    EXPECT_EQ(back->trackLength(), QStringLiteral("6:12"));
    EXPECT_EQ(back->trackNumber(), 3);
    EXPECT_EQ(back->url(), track->url());
    EXPECT_EQ(back->genericPrice(), 1.49); // "price" holds the price shown when written
    EXPECT_EQ(back->priceUSD(), 1.99);
    EXPECT_EQ(back->discountPriceUSD(), 1.49);
    EXPECT_EQ(back->priceEUR(), std::nullopt);
    EXPECT_EQ(back->dateAdded(), track->dateAdded());
    EXPECT_EQ(back->storedAudioFormat(), QStringLiteral("wav"));
    EXPECT_TRUE(back->isValidTerritory());
    EXPECT_EQ(back->fulfillment(), QStringLiteral("purchase"));
    EXPECT_EQ(back->performers().size(), 2);
    EXPECT_EQ(back->performers().value(1)->ref(), QStringLiteral("Remixer"));
    EXPECT_TRUE(back->genre()->isHidden());
    // Decoded objects start outside the cache.
    EXPECT_FALSE(back->useCache());
    EXPECT_EQ(back->lastAccessedTime(), 0);

    const ZVReleasePtr release = back->releaseInfo();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->catalogNumber(), QStringLiteral("MOOR042"));
    EXPECT_TRUE(release->exclusive());
    EXPECT_DOUBLE_EQ(release->discount(), 2.5);
    EXPECT_EQ(release->numberOfTracks(), 1);
    EXPECT_TRUE(release->tracks().isEmpty());
    EXPECT_FALSE(release->isComplete());
    const ZVImagePtr cover = release->imageForRef(ZVImageReleaseRef);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->ref(), ZVImageReleaseRef);
    EXPECT_EQ(cover->largeUrl(), QStringLiteral("1234567.jpg"));
    EXPECT_EQ(cover->smallUrl(), QStringLiteral("http://m/s.jpg"));
    // The label reached from the track and from its release is one shared object again.
    EXPECT_EQ(back->label(), release->label());
    EXPECT_EQ(back->genre(), release->genre());
}

TEST(Archive, EveryClassRoundTrips)
{
    ScopedDefaults defaults({{QStringLiteral("currencyId"), QStringLiteral("3")}});
    const ZVTrackPtr track = sampleTrack();
    const ZVReleasePtr release = track->releaseInfo();
    // Euro price and no euro discount: 9.99 under "price".
    EXPECT_EQ(roundTrip(release)->genericPrice(), 9.99);

    auto chart = std::make_shared<ZVChart>();
    chart->setIdentifier(77);
    chart->setInformation(QStringLiteral("Cold tunes"));
    chart->setTracks({track});
    EXPECT_EQ(roundTrip(chart)->information(), QStringLiteral("Cold tunes"));
    EXPECT_TRUE(roundTrip(chart)->tracks().isEmpty());

    EXPECT_EQ(roundTrip(track->label())->images().value(ZVImageLabelRef)->largeUrl(),
              QStringLiteral("http://m/label.jpg"));
    EXPECT_TRUE(roundTrip(track->genre())->isHidden());
    EXPECT_EQ(roundTrip(track->performers().value(0))->ref(), QStringLiteral("Artist"));

    auto download = std::make_shared<ZVDownload>();
    download->setIdentifier(8001);
    download->setTrack(track);
    download->setFileSize(5000000000LL);
    download->setUrl(QStringLiteral("https://d/get"));
    download->setFormat(QStringLiteral("mp3"));
    download->setReceivedDate(QDateTime(QDate(2009, 4, 1), QTime(12, 0), Qt::UTC));
    download->setLocalFile(QStringLiteral("/music/blue.mp3"));
    download->setStatus(4);
    const auto downloadBack = roundTrip(download);
    EXPECT_EQ(downloadBack->fileSize(), 5000000000LL);
    EXPECT_EQ(downloadBack->receivedDate(), download->receivedDate());
    EXPECT_EQ(downloadBack->localFile(), download->localFile());
    EXPECT_EQ(downloadBack->track()->name(), QStringLiteral("Blue One"));
    EXPECT_EQ(downloadBack->status(), 0); // client-side state is not archived

    auto trackLine = std::make_shared<ZVTrackOrderItem>();
    trackLine->setTrack(track);
    trackLine->setPrice(1.99);
    trackLine->setFormat(QStringLiteral("wav"));
    const auto trackLineBack = roundTrip(trackLine);
    EXPECT_DOUBLE_EQ(trackLineBack->price(), 1.99);
    EXPECT_EQ(trackLineBack->format(), QStringLiteral("wav"));
    EXPECT_EQ(trackLineBack->track()->identifier(), 1001);
    EXPECT_TRUE(trackLineBack->hasPrice());
    auto releaseLine = std::make_shared<ZVReleaseOrderItem>();
    releaseLine->setReleaseInfo(release);
    const auto releaseLineBack = roundTrip(releaseLine);
    EXPECT_EQ(releaseLineBack->releaseInfo()->identifier(), 123);
    // A line never priced stays without a price (nil, not 0).
    EXPECT_FALSE(releaseLineBack->hasPrice());
    EXPECT_FALSE(releaseLineBack->valueForKey(QStringLiteral("price")).isValid());
    auto chartLine = std::make_shared<ZVChartOrderItem>();
    chartLine->setChart(chart);
    EXPECT_EQ(roundTrip(chartLine)->chart()->identifier(), 77);

    auto order = std::make_shared<ZVOrder>();
    order->setIdentifier(1);
    order->setTracks(3);
    EXPECT_EQ(roundTrip(order)->tracks(), 0); // totals are not archived
    auto feature = std::make_shared<ZVFeature>();
    feature->setName(QStringLiteral("Featured"));
    EXPECT_EQ(roundTrip(feature)->name(), QStringLiteral("Featured"));
    auto container = std::make_shared<ZVContainer>();
    container->setIdentifier(5);
    EXPECT_EQ(roundTrip(container)->identifier(), 5);
    auto plain = std::make_shared<ZVObject>();
    EXPECT_FALSE(roundTrip(plain)->hasIdentifier());
}

// A cart line answers its store object under its own key, and a copy of the line holds the
// same object with the line's price and format; a plain line holds none.
TEST(Archive, CartLinesAnswerTheirObjectByKeyAndInCopies)
{
    const ZVTrackPtr track = sampleTrack();
    auto chart = std::make_shared<ZVChart>();
    chart->setIdentifier(77);
    auto trackLine = std::make_shared<ZVTrackOrderItem>();
    trackLine->setTrack(track);
    auto releaseLine = std::make_shared<ZVReleaseOrderItem>();
    releaseLine->setReleaseInfo(track->releaseInfo());
    auto chartLine = std::make_shared<ZVChartOrderItem>();
    chartLine->setChart(chart);
    const struct
    {
        const char *key;
        ZVOrderItemPtr line;
        ZVObjectPtr held;
        std::function<ZVObjectPtr(const ZVOrderItemPtr &)> typed;
    } cases[] = {
        {"track", trackLine, track,
         [](const ZVOrderItemPtr &l) {
             return std::static_pointer_cast<ZVTrackOrderItem>(l)->track();
         }},
        {"releaseInfo", releaseLine, track->releaseInfo(),
         [](const ZVOrderItemPtr &l) {
             return std::static_pointer_cast<ZVReleaseOrderItem>(l)->releaseInfo();
         }},
        {"chart", chartLine, chart,
         [](const ZVOrderItemPtr &l) {
             return std::static_pointer_cast<ZVChartOrderItem>(l)->chart();
         }},
    };
    const ZVOrderItem plain;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        c.line->setPrice(2.5);
        c.line->setFormat(QStringLiteral("wav"));
        EXPECT_EQ(zvObjectFromVariant<ZVObject>(c.line->valueForKey(key)), c.held);
        const auto copy = std::static_pointer_cast<ZVOrderItem>(c.line->copyObject());
        ASSERT_NE(copy, c.line);
        EXPECT_EQ(c.typed(copy), c.held);
        EXPECT_EQ(zvObjectFromVariant<ZVObject>(copy->valueForKey(key)), c.held);
        EXPECT_DOUBLE_EQ(copy->price(), 2.5);
        EXPECT_EQ(copy->format(), QStringLiteral("wav"));
        EXPECT_EQ(c.typed(roundTrip(c.line))->identifier(), c.held->identifier());
        EXPECT_FALSE(plain.valueForKey(key).isValid());
    }
    // Each line answers its own key only.
    EXPECT_FALSE(trackLine->valueForKey(QStringLiteral("chart")).isValid());
    EXPECT_FALSE(chartLine->valueForKey(QStringLiteral("releaseInfo")).isValid());
}

// Archives made one after the other on a thread share their buffers: a label, genre or
// performer shared by two releases that changes between their archives shows the change in the
// second, and the first release archived again gives the second's bytes for what they share.
TEST(Archive, ASharedObjectChangedBetweenTwoArchivesShowsInTheSecond)
{
    const struct
    {
        const char *change;
        std::function<void(const ZVReleasePtr &)> apply;
        std::function<QVariant(const ZVReleasePtr &)> read;
        QVariant expected;
    } cases[] = {
        {"label renamed", [](const ZVReleasePtr &r) { r->label()->setName("Renamed"); },
         [](const ZVReleasePtr &r) { return r->label()->name(); }, "Renamed"},
        {"label identifier", [](const ZVReleasePtr &r) { r->label()->setIdentifier(56); },
         [](const ZVReleasePtr &r) { return r->label()->identifier(); }, 56},
        {"label images dropped", [](const ZVReleasePtr &r) { r->label()->setImages({}); },
         [](const ZVReleasePtr &r) { return r->label()->images().size(); }, 0},
        {"genre named as the release",
         [](const ZVReleasePtr &r) { r->genre()->setName("Second"); },
         [](const ZVReleasePtr &r) { return r->genre()->name(); }, "Second"},
        {"performer's role", [](const ZVReleasePtr &r) { r->performers()[0]->setRef("Remixer"); },
         [](const ZVReleasePtr &r) { return r->performers().value(0)->ref(); }, "Remixer"},
        {"performer without a name",
         [](const ZVReleasePtr &r) { r->performers()[0]->setName(QString()); },
         [](const ZVReleasePtr &r) { return r->performers().value(0)->name().isNull(); }, true},
    };
    for (const auto &c : cases) {
        const ZVReleasePtr first = sampleTrack()->releaseInfo();
        first->setPerformers({performer(7, "Anna Artist", "Artist")});
        const ZVReleasePtr second = first->copy();
        second->setIdentifier(124);
        second->setName(QStringLiteral("Second"));
        ASSERT_EQ(second->label(), first->label()) << c.change;
        const QByteArray before = zv::KeyedArchiver::archivedDataWithRootObject(first);
        c.apply(first);
        const auto back = roundTrip(second);
        ASSERT_TRUE(back) << c.change;
        EXPECT_EQ(c.read(back), c.expected) << c.change;
        EXPECT_EQ(c.read(roundTrip(first)), c.expected) << c.change;
        EXPECT_NE(zv::KeyedArchiver::archivedDataWithRootObject(first), before) << c.change;
    }
}

TEST(Archive, AnObjectReferencedTwiceComesBackAsOne)
{
    const ZVTrackPtr track = sampleTrack();
    auto second = track->copy();
    second->setIdentifier(1002);
    const QVariantList items{zvObjectVariant(track), zvObjectVariant(second),
                             zvObjectVariant(track)};
    zv::Error error;
    const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(
        items, zv::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(data.isEmpty());
    const QVariantList back = zv::KeyedUnarchiver::unarchiveObjectWithData(
                                  data, &error, zv::KeyedUnarchiver::untrustedLimits())
                                  .toList();
    ASSERT_EQ(back.size(), 3);
    const auto first = zvObjectFromVariant<ZVTrack>(back[0]);
    const auto other = zvObjectFromVariant<ZVTrack>(back[1]);
    ASSERT_TRUE(first && other);
    EXPECT_EQ(zvObjectFromVariant<ZVTrack>(back[2]), first);
    EXPECT_EQ(first->releaseInfo(), other->releaseInfo());
    EXPECT_EQ(other->identifier(), 1002);
}

TEST(Archive, PythonPlistlibReadsTheKeysAndClassNames)
{
    ScopedDefaults defaults({{QStringLiteral("currencyId"), QStringLiteral("1")}});
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("plist"));
    const QString path = folder + QStringLiteral("/track.archive");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zv::KeyedArchiver::archivedDataWithRootObject(sampleTrack()));
    file.close();

    const QByteArray script = R"PY(
import json, plistlib, sys
archive = plistlib.load(open(sys.argv[1], 'rb'))
objects = archive['$objects']
def deref(value):
    return objects[value.data] if isinstance(value, plistlib.UID) else value
def record(value):
    obj = deref(value)
    cls = deref(obj['$class'])
    keys = sorted(k for k in obj if k != '$class')
    return obj, cls['$classname'], cls['$classes'], keys
root, name, classes, keys = record(archive['$top']['root'])
release, releaseClass, _, releaseKeys = record(root['releaseInfo'])
images = deref(release['images'])
imageKeys = [deref(k) for k in images['NS.keys']]
image, imageClass, _, imageRecordKeys = record(images['NS.objects'][0])
performers = [record(p)[1] for p in deref(root['performers'])['NS.objects']]
date = deref(root['dateAdded'])
print(json.dumps({
    'archiver': archive['$archiver'], 'class': name, 'classes': classes, 'keys': keys,
    'name': deref(root['name']), 'identifier': deref(root['identifier']),
    'price': deref(root['price']), 'trackNumber': root['trackNumber'],
    'isValidTerritory': root['isValidTerritory'],
    'releaseClass': releaseClass, 'releaseKeys': releaseKeys,
    'imageKeys': imageKeys, 'imageClass': imageClass, 'imageRecordKeys': imageRecordKeys,
    'largeUrl': deref(image['largeUrl']), 'performers': performers,
    'labelClass': record(root['label'])[1], 'dateTime': deref(date['NS.time']),
}))
)PY";
    QByteArray out, err;
    ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                   {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out,
                                   &err),
              0)
        << err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(json["archiver"].toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(json["class"].toString(), QStringLiteral("ZVTrack"));
    EXPECT_EQ(
        json["classes"].toVariant().toStringList(),
        (QStringList{"ZVTrack", "ZVItem", "ZVContainer", "ZVObject", "ZVCacheable", "NSObject"}));
    EXPECT_EQ(json["keys"].toVariant().toStringList(), (QStringList{"audioFormat",
                                                                    "dateAdded",
                                                                    "dateReleased",
                                                                    "discountPriceEUR",
                                                                    "discountPriceGBP",
                                                                    "discountPriceUSD",
                                                                    "fulfillment",
                                                                    "genre",
                                                                    "identifier",
                                                                    "images",
                                                                    "isValidTerritory",
                                                                    "label",
                                                                    "mixName",
                                                                    "name",
                                                                    "performers",
                                                                    "price",
                                                                    "priceEUR",
                                                                    "priceGBP",
                                                                    "priceUSD",
                                                                    "releaseInfo",
                                                                    "trackLength",
                                                                    "trackNumber",
                                                                    "url"}));
    EXPECT_EQ(json["name"].toString(), QStringLiteral("Blue One"));
    EXPECT_EQ(json["identifier"].toInteger(), 1001);
    EXPECT_DOUBLE_EQ(json["price"].toDouble(), 1.49);
    EXPECT_EQ(json["trackNumber"].toInt(), 3);
    EXPECT_TRUE(json["isValidTerritory"].toBool());
    EXPECT_EQ(json["releaseClass"].toString(), QStringLiteral("ZVRelease"));
    for (const char *key : {"catalogNumber", "discount", "exclusive", "numberOfTracks"})
        EXPECT_TRUE(json["releaseKeys"].toVariant().toStringList().contains(QLatin1String(key)))
            << key;
    EXPECT_FALSE(json["releaseKeys"].toVariant().toStringList().contains(QStringLiteral("tracks")));
    EXPECT_EQ(json["imageKeys"].toVariant().toStringList(), QStringList{"release"});
    EXPECT_EQ(json["imageClass"].toString(), QStringLiteral("ZVImage"));
    EXPECT_EQ(json["imageRecordKeys"].toVariant().toStringList(),
              (QStringList{"largeUrl", "mediumUrl", "ref", "smallUrl"}));
    EXPECT_EQ(json["largeUrl"].toString(), QStringLiteral("1234567.jpg"));
    EXPECT_EQ(json["performers"].toVariant().toStringList(),
              (QStringList{"ZVPerformer", "ZVPerformer"}));
    EXPECT_EQ(json["labelClass"].toString(), QStringLiteral("ZVLabel"));
    // 2009-03-15 08:00 UTC in seconds since 2001-01-01.
    EXPECT_DOUBLE_EQ(json["dateTime"].toDouble(), 258796800.0);
}

TEST(Archive, ForeignAndBrokenArchivesGiveErrors)
{
    const QByteArray good = zv::KeyedArchiver::archivedDataWithRootObject(sampleTrack());
    zv::Error error;
    // Truncated at every length: an error each time, never a crash.
    for (qsizetype length = 0; length < good.size(); length += 7) {
        error = zv::Error();
        const auto back = zv::KeyedUnarchiver::unarchiveObjectOfClass<ZVTrack>(
            good.left(length), &error, zv::KeyedUnarchiver::untrustedLimits());
        EXPECT_FALSE(back);
        EXPECT_FALSE(error.isNull()) << length;
    }
    // A genre where a label belongs is refused.
    auto track = std::make_shared<ZVTrack>();
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("foreign"));
    QByteArray out, err;
    const QByteArray script = R"PY(
import plistlib, sys
UID = plistlib.UID
def archive(label_class, extra_objects=()):
    objects = ['$null',
               {'$class': UID(2), 'label': UID(3), 'name': UID(5)},
               {'$classname': 'ZVTrack', '$classes': ['ZVTrack', 'ZVItem', 'ZVContainer', 'ZVObject', 'ZVCacheable', 'NSObject']},
               {'$class': UID(4), 'name': UID(5)},
               {'$classname': label_class, '$classes': [label_class, 'NSObject']},
               'Name']
    return plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
                           '$top': {'root': UID(1)}, '$objects': objects}, fmt=plistlib.FMT_BINARY)
sys.stdout.buffer.write(archive(sys.argv[1]))
)PY";
    for (const char *labelClass : {"ZVGenre", "EvilClass"}) {
        ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                       {QStringLiteral("-c"), QString::fromUtf8(script),
                                        QString::fromUtf8(labelClass)},
                                       &out, &err),
                  0)
            << err.toStdString();
        error = zv::Error();
        EXPECT_FALSE(zv::KeyedUnarchiver::unarchiveObjectOfClass<ZVTrack>(
            out, &error, zv::KeyedUnarchiver::untrustedLimits()));
        EXPECT_FALSE(error.isNull()) << labelClass;
    }
    ASSERT_EQ(zv::test::runProcess(
                  zv::test::systemPython(),
                  {QStringLiteral("-c"), QString::fromUtf8(script), QStringLiteral("ZVLabel")},
                  &out, &err),
              0);
    const auto accepted = zv::KeyedUnarchiver::unarchiveObjectOfClass<ZVTrack>(
        out, &error, zv::KeyedUnarchiver::untrustedLimits());
    ASSERT_TRUE(accepted) << error.localizedDescription().toStdString();
    EXPECT_EQ(accepted->label()->name(), QStringLiteral("Name"));
}

TEST(Dictionary, TrackRoundTripThroughJson)
{
    const ZVTrackPtr track = sampleTrack();
    const QVariantMap dictionary = track->asDictionary(true);
    EXPECT_EQ(dictionary.value("type").toString(), QStringLiteral("track"));
    EXPECT_EQ(dictionary.value("mixName").toString(), QStringLiteral("Original Mix"));
    EXPECT_EQ(dictionary.value("artists").toList().size(), 2);
    EXPECT_FALSE(dictionary.contains("performers"));
    EXPECT_EQ(dictionary.value("label").toMap().value("type").toString(), QStringLiteral("label"));
    EXPECT_EQ(dictionary.value("label")
                  .toMap()
                  .value("images")
                  .toMap()
                  .value("large")
                  .toMap()
                  .value("url")
                  .toString(),
              QStringLiteral("http://m/label.jpg"));
    EXPECT_EQ(dictionary.value("genres").toList().value(0).toMap().value("type").toString(),
              QStringLiteral("genre"));
    EXPECT_FALSE(dictionary.contains("images")); // the track has no "release" image itself

    zv::Error error;
    const QByteArray json = zv::writeJson(dictionary, zv::JsonFormat::Compact, &error);
    ASSERT_FALSE(json.isEmpty()) << error.localizedDescription().toStdString();
    const QVariantMap read = zv::readJsonObject(json, &error);
    const auto back = ZVObject::fromDictionary<ZVTrack>(read);
    EXPECT_EQ(back->identifier(), 1001);
    EXPECT_EQ(back->name(), QStringLiteral("Blue One"));
    ASSERT_EQ(back->performers().size(), 2);
    EXPECT_EQ(back->performers().value(0)->name(), QStringLiteral("Anna Artist"));
    EXPECT_EQ(back->performers().value(0)->ref(), QStringLiteral("Artist"));
    EXPECT_EQ(back->performers().value(1)->ref(), QStringLiteral("Remixer"));
    EXPECT_EQ(back->label()->name(), QStringLiteral("Moor Records"));
    EXPECT_EQ(back->genre()->identifier(), 9);
    EXPECT_EQ(back->audioFormat(), QStringLiteral("mp3"));
    EXPECT_TRUE(back->mixName().isEmpty());
    EXPECT_TRUE(back->images().isEmpty());
    EXPECT_FALSE(back->useCache());
}

TEST(Dictionary, ShallowFlagAndImagesOfContainers)
{
    const ZVTrackPtr track = sampleTrack();
    auto chart = std::make_shared<ZVChart>();
    chart->setIdentifier(77);
    chart->setName(QStringLiteral("Winter"));
    chart->setInformation(QStringLiteral("Cold"));
    chart->setImages(
        {{ZVImageChartRef, image(ZVImageChartRef, "http://m/c.jpg", "http://m/cs.jpg")}});
    chart->setTracks({track, track->copy()});
    EXPECT_FALSE(chart->asDictionary(true).contains("tracks"));
    const QVariantMap deep = chart->asDictionary(false);
    EXPECT_EQ(deep.value("tracks").toList().size(), 2);
    EXPECT_EQ(deep.value("type").toString(), QStringLiteral("chart"));
    EXPECT_EQ(deep.value("description").toString(), QStringLiteral("Cold"));
    EXPECT_EQ(deep.value("images").toMap(),
              (QVariantMap{{"large", QVariantMap{{"url", "http://m/c.jpg"}}},
                           {"small", QVariantMap{{"url", "http://m/cs.jpg"}}}}));
    EXPECT_FALSE(deep.contains("artists")); // no performer list at all

    const QVariantMap release = track->releaseInfo()->asDictionary(true);
    EXPECT_EQ(release.value("type").toString(), QStringLiteral("release"));
    EXPECT_TRUE(release.value("images").toMap().contains("large"));
    EXPECT_EQ(track->performers().value(0)->asDictionary(true).value("type").toString(),
              QStringLiteral("Artist"));
}

TEST(Dictionary, ValuesOfTheWrongTypeAreSkipped)
{
    zv::Error error;
    const QVariantMap wrong = zv::readJsonObject(
        R"({"id": "12", "name": 5, "artists": "x", "label": [1], "genres": {"id": 3}})", &error);
    ASSERT_TRUE(error.isNull());
    const auto track = ZVObject::fromDictionary<ZVTrack>(wrong);
    EXPECT_FALSE(track->hasIdentifier());
    EXPECT_TRUE(track->name().isNull());
    EXPECT_TRUE(track->performers().isEmpty());
    EXPECT_FALSE(track->label());
    EXPECT_FALSE(track->genre());

    const QVariantMap mixed = zv::readJsonObject(
        R"({"id": 12.0, "artists": [7, {"id": 8, "type": ["Artist"]}, {"id": 9.5}], "genres": []})",
        &error);
    const auto other = ZVObject::fromDictionary<ZVRelease>(mixed);
    EXPECT_EQ(other->identifier(), 12);
    ASSERT_EQ(other->performers().size(), 2);
    EXPECT_EQ(other->performers().value(0)->identifier(), 8);
    EXPECT_TRUE(other->performers().value(0)->ref().isNull());
    EXPECT_FALSE(other->performers().value(1)->hasIdentifier());
    EXPECT_FALSE(other->genre());
    EXPECT_FALSE(other->label());
}
