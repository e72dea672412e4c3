// Reading a store answer of 1,000 tracks (each with a release, a label, a genre and two
// performers) into model objects through the object cache, against the lower bound of
// parsing the same bytes with libxml2 alone. The "ratio_to_libxml2" counter is the model
// reading's time over a libxml2-only parse of the same bytes timed beside it each round.
#include "ZVModel.h"

#include "foundation/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QByteArray>
#include <QString>

#include <chrono>

namespace {

QByteArray makeAnswer(int trackCount)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><msg type=\"success\"/>"
                     "<result resultCount=\"1000\" perPage=\"1000\" page=\"1\">\n";
    for (int i = 0; i < trackCount; ++i) {
        const int release = 50000 + i / 10; // ten tracks per release
        const int label = 900 + i % 40;
        const int genre = 10 + i % 12;
        xml += QStringLiteral(
                   "<track id=\"%1\" url=\"http://previews.example.com/%1.mp3\">"
                   "<name>Track %1 &lt;i&gt;Dub&lt;/i&gt;</name><mixName>Original Mix</mixName>"
                   "<trackNumber>%2</trackNumber><trackLength>6:%3</trackLength>"
                   "<price>$1.99</price><priceUSD>$1.99</priceUSD><priceEUR>\u20ac1.79</priceEUR>"
                   "<priceGBP>\u00a31.49</priceGBP><discountPriceUSD>$1.49</discountPriceUSD>"
                   "<dateAdded>2009-03-15</dateAdded><dateReleased>2009-03-20</dateReleased>"
                   "<label id=\"%4\"><name>Label %4</name></label>"
                   "<genre id=\"%5\"><name>Genre %5</name></genre>"
                   "<performer id=\"%6\" ref=\"Artist\"><name>Artist %6</name></performer>"
                   "<performer id=\"%7\" ref=\"Remixer\"><name>Remixer %7</name></performer>"
                   "<release id=\"%8\"><name>Release %8</name>"
                   "<image ref=\"release\" height=\"500\" url=\"%8.jpg\"/>"
                   "<image ref=\"release\" height=\"30\" url=\"http://media.example.com/%8s.jpg\"/>"
                   "</release>"
                   "<territories restriction_type=\"WORLDWIDE\"/><fulfillment type=\"purchase\"/>"
                   "</track>\n")
                   .arg(100000 + i)
                   .arg(i % 10 + 1)
                   .arg(10 + i % 50)
                   .arg(label)
                   .arg(genre)
                   .arg(20000 + i % 300)
                   .arg(30000 + i % 200)
                   .arg(release)
                   .toUtf8();
    }
    xml += "</result></document>\n";
    return xml;
}

const QByteArray &answer()
{
    static const QByteArray bytes = makeAnswer(1000);
    return bytes;
}

// One libxml2-only parse of the bytes, in seconds (the lower bound, timed next to each model
// reading so that both see the same machine load).
double libxml2Seconds(const QByteArray &bytes)
{
    const auto start = std::chrono::steady_clock::now();
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR
                                      | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Libxml2Parse(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                      XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR
                                          | XML_PARSE_NOWARNING);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

void BM_ModelParseThroughCache(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    double total = 0;
    double baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        baseline += libxml2Seconds(bytes);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const zv::XmlDocument document = zv::XmlDocument::fromData(bytes);
        QList<ZVTrackPtr> tracks;
        tracks.reserve(1000);
        const zv::XmlNode result
            = document.rootElement().firstChildElement(QStringLiteral("result"));
        for (const zv::XmlNode &node : result.childElements(QStringLiteral("track")))
            tracks.append(ZVCache::sharedInstance().objectForElement<ZVTrack>(node, true));
        benchmark::DoNotOptimize(tracks);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["ratio_to_libxml2"] = total / baseline;
}
BENCHMARK(BM_ModelParseThroughCache)->Unit(benchmark::kMillisecond);

// The first reading of an answer: every object new (a fresh set of identifiers each round,
// so the cache grows and evicts as it would in a long session).
void BM_ModelParseFirstTime(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    int round = 0;
    double total = 0;
    double baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray shifted = bytes;
        baseline += libxml2Seconds(shifted);
        shifted.replace(QByteArray("id=\""),
                        QByteArray(QByteArray("id=\"") + QByteArray::number(++round)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const zv::XmlDocument document = zv::XmlDocument::fromData(shifted);
        QList<ZVTrackPtr> tracks;
        const zv::XmlNode result
            = document.rootElement().firstChildElement(QStringLiteral("result"));
        for (const zv::XmlNode &node : result.childElements(QStringLiteral("track")))
            tracks.append(ZVCache::sharedInstance().objectForElement<ZVTrack>(node, true));
        benchmark::DoNotOptimize(tracks);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ratio_to_libxml2"] = total / baseline;
}
BENCHMARK(BM_ModelParseFirstTime)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
