// Reading a store answer of 1,000, 10,000 and 100,000 tracks in pages of 1,000 (each track with
// a release, a label, a genre and two performers) into model objects through the object cache
// (a refresh of objects already held: pages of 300, which the cache holds whole), against the lower
// bound of parsing the same bytes with libxml2 alone. The "ratio_to_libxml2" counter is the model
// reading's wall time over a libxml2-only parse of the same bytes timed beside it each round,
// "cpu_ratio_to_libxml2" the same in this thread's CPU time (steady on a loaded machine);
// "ns_per_track" shows how the cost grows with the answer's size. BM_ModelParseMemory reports the
// peak resident memory a reading of 100,000 tracks adds, beside the document's size.
#include "ZVModel.h"

#include "foundation/XmlDocument.h"

#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

namespace {

// The rounds of each benchmark's last run as pairs, by name (recorded for the summary at the
// end).
std::map<std::string, BenchPairs> &ratios()
{
    static std::map<std::string, BenchPairs> values;
    return values;
}

// An answer is read in pages of at most 1,000 tracks, as the store sends them.
constexpr int kPageSize = 1000;
// The cache holds the 301 most recently used objects of a class, so every track of a page of
// at most 300 stays held once the page has been read (the refresh rows' pages).
constexpr int kHeldPageSize = 300;
static_assert(kHeldPageSize <= ZVCache::kPurgeThreshold);
using Pages = QList<QByteArray>;

// Page `page` (from 0) of an answer of trackCount tracks in pages of pageSize.
QByteArray makePage(int trackCount, int pageSize, int page)
{
    const int first = page * pageSize;
    const int last = std::min(trackCount, first + pageSize);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><msg type=\"success\"/>"
                     "<result resultCount=\""
                     + QByteArray::number(trackCount) + "\" perPage=\""
                     + QByteArray::number(pageSize) + "\" page=\"" + QByteArray::number(page + 1)
                     + "\">\n";
    for (int i = first; i < last; ++i) {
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

const Pages &answer(int trackCount, int pageSize = kPageSize)
{
    static std::map<std::pair<int, int>, Pages> answers;
    Pages &pages = answers[{trackCount, pageSize}];
    if (pages.isEmpty())
        for (int page = 0; page * pageSize < trackCount; ++page)
            pages.append(makePage(trackCount, pageSize, page));
    return pages;
}

qsizetype totalSize(const Pages &pages)
{
    qsizetype size = 0;
    for (const QByteArray &page : pages)
        size += page.size();
    return size;
}

// The pages with every identifier given a prefix (new objects for the cache).
Pages withPrefixedIdentifiers(Pages pages, const QByteArray &prefix)
{
    for (QByteArray &page : pages)
        page.replace(QByteArray("id=\""), QByteArray(QByteArray("id=\"") + prefix));
    return pages;
}

// Reads the tracks of one page through the shared cache into tracks, as the accessors do.
void readPage(const QByteArray &bytes, QList<ZVTrackPtr> &tracks)
{
    const zv::XmlDocument document = zv::XmlDocument::fromData(bytes);
    const zv::XmlNode result = document.rootElement().firstChildElement(QStringLiteral("result"));
    for (const zv::XmlNode &node : result.childElements(QStringLiteral("track")))
        tracks.append(ZVCache::sharedInstance().objectForElement<ZVTrack>(node, true));
}

// Reads a page once so that the cache holds its objects (out of line, so that a profile tells
// it from the timed reading).
[[gnu::noinline]] void primePage(const QByteArray &bytes)
{
    QList<ZVTrackPtr> primed;
    readPage(bytes, primed);
    benchmark::DoNotOptimize(primed);
}

// Reads the tracks of an answer through the shared cache (the tracks of every page held at
// the end).
QList<ZVTrackPtr> readTracks(const Pages &pages, int trackCount)
{
    QList<ZVTrackPtr> tracks;
    tracks.reserve(trackCount);
    for (const QByteArray &bytes : pages)
        readPage(bytes, tracks);
    if (tracks.size() != trackCount)
        std::abort();
    return tracks;
}

// The process's resident memory in kB: now ("VmRSS") or its peak ("VmHWM").
qint64 residentKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    return -1;
}

// Merges the allocator's small free chunks before a timed part, so that neither side pays for
// sorting out what the other side (or the untimed clean-up) freed: glibc does that work at the
// next allocation above its small sizes, whoever makes it. One such allocation does it here
// (nothing is given back to the system, so neither side pays page faults for it).
void settleHeap()
{
    void *large = std::malloc(4096);
    benchmark::DoNotOptimize(large);
    std::free(large);
}

// One libxml2-only parse of the bytes, in seconds (the lower bound, timed next to each model
// reading so that both see the same machine load).
void libxml2ParsePage(const QByteArray &bytes)
{
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR
                                      | XML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

void libxml2Parse(const Pages &pages)
{
    for (const QByteArray &bytes : pages)
        libxml2ParsePage(bytes);
}

// Wall and this thread's CPU seconds, summed over rounds and kept per round.
struct Seconds
{
    double wall = 0;
    double cpu = 0;
    std::vector<double> roundWalls;
    std::vector<double> roundCpus;
    double roundWall = 0;
    double roundCpu = 0;

    void endRound()
    {
        roundWalls.push_back(roundWall);
        roundCpus.push_back(roundCpu);
        roundWall = 0;
        roundCpu = 0;
    }
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs f from a settled heap and adds its time to sum.
template<typename F>
void addTimed(Seconds &sum, F &&f)
{
    settleHeap();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds();
    f();
    const double cpuSpent = threadCpuSeconds() - cpu;
    const double wallSpent
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sum.cpu += cpuSpent;
    sum.wall += wallSpent;
    sum.roundCpu += cpuSpent;
    sum.roundWall += wallSpent;
}

void BM_Libxml2Parse(benchmark::State &state)
{
    const Pages &pages = answer(int(state.range(0)));
    for (auto _ : state)
        libxml2Parse(pages);
    state.SetBytesProcessed(state.iterations() * totalSize(pages));
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

void reportCounters(benchmark::State &state, const char *name, const Seconds &total,
                    const Seconds &baseline)
{
    const int trackCount = int(state.range(0));
    state.counters["ratio_to_libxml2"] = total.wall / baseline.wall;
    state.counters["cpu_ratio_to_libxml2"] = total.cpu / baseline.cpu;
    state.counters["ns_per_track"] = total.wall / double(state.iterations()) / trackCount * 1e9;
    state.counters["cpu_ns_per_track"] = total.cpu / double(state.iterations()) / trackCount * 1e9;
    const std::string key = std::string(name) + "/" + std::to_string(trackCount);
    ratios()[key] = {total.roundCpus, baseline.roundCpus};
    ratios()[key + "/wall"] = {total.roundWalls, baseline.roundWalls};
}

// Every object already cached: each round refreshes them in place. The answer comes in pages
// of 300 tracks, each read once (untimed) right before its timed reading, so every track,
// release, label and genre the timed reading names is held by the cache, whatever the
// answer's size (the cache itself keeps only the 301 most recent objects of a class). The
// tracks of every page stay held to the end of the round, as a list showing them would.
void BM_ModelParseThroughCache(benchmark::State &state)
{
    const int trackCount = int(state.range(0));
    const Pages &bytes = answer(trackCount, kHeldPageSize);
    Seconds total;
    Seconds baseline;
    bool baselineFirst = true; // the two take turns going first, round by round
    for (auto _ : state) {
        QList<ZVTrackPtr> tracks;
        tracks.reserve(trackCount);
        for (const QByteArray &page : bytes) {
            state.PauseTiming();
            primePage(page);
            if (baselineFirst)
                addTimed(baseline, [&] { libxml2ParsePage(page); });
            state.ResumeTiming();
            addTimed(total, [&] { readPage(page, tracks); });
            if (!baselineFirst) {
                state.PauseTiming();
                addTimed(baseline, [&] { libxml2ParsePage(page); });
                state.ResumeTiming();
            }
        }
        total.endRound();
        baseline.endRound();
        baselineFirst = !baselineFirst;
        if (tracks.size() != trackCount)
            std::abort();
        benchmark::DoNotOptimize(tracks);
        state.PauseTiming();
        tracks.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * totalSize(bytes));
    reportCounters(state, "refresh", total, baseline);
}
BENCHMARK(BM_ModelParseThroughCache)
    ->Unit(benchmark::kMillisecond)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000);

// The first reading of an answer: every object new (a fresh set of identifiers each round,
// so the cache grows and evicts as it would in a long session).
void BM_ModelParseFirstTime(benchmark::State &state)
{
    const int trackCount = int(state.range(0));
    const Pages &bytes = answer(trackCount);
    static int round = 0;
    Seconds total;
    Seconds baseline;
    for (auto _ : state) {
        state.PauseTiming();
        const Pages shifted = withPrefixedIdentifiers(bytes, QByteArray::number(++round));
        const bool baselineFirst = round % 2 == 0; // the two take turns going first
        if (baselineFirst)
            addTimed(baseline, [&] { libxml2Parse(shifted); });
        state.ResumeTiming();
        QList<ZVTrackPtr> tracks;
        addTimed(total, [&] { tracks = readTracks(shifted, trackCount); });
        benchmark::DoNotOptimize(tracks);
        state.PauseTiming();
        if (!baselineFirst)
            addTimed(baseline, [&] { libxml2Parse(shifted); });
        total.endRound();
        baseline.endRound();
        state.ResumeTiming();
        state.PauseTiming();
        tracks.clear();
        state.ResumeTiming();
    }
    reportCounters(state, "first", total, baseline);
}
BENCHMARK(BM_ModelParseFirstTime)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000);

// Peak resident memory of reading 100,000 tracks in pages of 1,000 (one page's document at a
// time, every track object held), over what the process held before, against the size of the
// answer's documents.
void BM_ModelParseMemory(benchmark::State &state)
{
    const int trackCount = int(state.range(0));
    const Pages bytes = withPrefixedIdentifiers(answer(trackCount), "77");
    qint64 added = 0;
    for (auto _ : state) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // the peak starts again from the current size
        clear.close();
        const qint64 before = residentKilobytes("VmRSS:");
        {
            QList<ZVTrackPtr> tracks = readTracks(bytes, trackCount);
            benchmark::DoNotOptimize(tracks);
        }
        added = residentKilobytes("VmHWM:") - before;
    }
    state.counters["documents_MB"] = double(totalSize(bytes)) / 1e6;
    state.counters["peak_added_MB"] = double(added) * 1024 / 1e6;
    state.counters["peak_over_documents"] = double(added) * 1024 / double(totalSize(bytes));
}
BENCHMARK(BM_ModelParseMemory)->Unit(benchmark::kMillisecond)->Arg(100000)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &r = ratios();
    const auto record = [&](const std::string &key, const std::string &benchmark, double goal) {
        const auto found = r.find(key);
        if (found != r.end() && found->second.ratio() > 0)
            recordBenchPairs(benchmark.c_str(), "bare libxml2 parse", found->second, goal);
    };
    for (const char *clock : {"", "/wall"}) {
        const std::string suffix = *clock ? " (wall)" : " (CPU)";
        record(std::string("first/1000") + clock,
               "1,000 tracks through the cache, first reading" + suffix, 1.5);
        record(std::string("refresh/1000") + clock, "1,000 tracks through the cache, refresh" + suffix,
               1.2);
        record(std::string("refresh/300") + clock,
               "300 tracks through the cache, refresh, all held" + suffix, 1.2);
    }
    return 0;
}
