// The item table over 100,000 tracks against its peers: a bare QTableView over a plain
// QAbstractTableModel of the same texts, and for the sort a bare std::stable_sort of the same
// keys, read and case folded beforehand, with the same comparison. Each iteration does the same
// work on both, timed apart (the sort and the scroll as alternating pairs: ours first in one
// iteration, the peer first in the next); the time reported is the item table's, and the "ratio_to_qt"
// counter is its median time over the peer's (below 1 is faster). Each sort starts from rows
// given anew, each scrolling pass shows rows no pass showed before. The sort and the scroll go
// into the run's table.
#include "KitResources.h"
#include "ZVArtistRemixerCell.h"
#include "ZVKeyValue.h"
#include "ZVLabelGenreCell.h"
#include "ZVTableView.h"
#include "ZVTrackNameCell.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTrack.h"

#include "ui/ArrayController.h"

#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kTracks = 100000;
constexpr int kPages = 50;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Texts
{
    QString name, mix, artists, remixers, label, genre;
};

// The same tracks as store objects and as plain texts, in a shuffled order.
struct Data
{
    QVariantList rows;
    QList<Texts> texts;

    Data()
    {
        std::mt19937 random(7);
        QList<int> order(kTracks);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        QList<ZVLabelPtr> labels;
        for (int i = 0; i < 40; ++i) {
            auto label = std::make_shared<ZVLabel>();
            label->setIdentifier(900 + i);
            label->setName(QStringLiteral("Label %1").arg(i));
            labels.append(label);
        }
        auto genre = std::make_shared<ZVGenre>();
        genre->setIdentifier(5);
        genre->setName(QStringLiteral("Techno"));
        for (int i : order) {
            auto track = std::make_shared<ZVTrack>();
            track->setIdentifier(100000 + i);
            track->setName(QStringLiteral("Track %1").arg(i * 7919 % kTracks));
            track->setMixName(QStringLiteral("Original Mix"));
            auto artist = std::make_shared<ZVPerformer>();
            artist->setIdentifier(20000 + i % 300);
            artist->setName(QStringLiteral("Artist %1").arg(i % 300));
            artist->setRef(QStringLiteral("Artist"));
            auto remixer = std::make_shared<ZVPerformer>();
            remixer->setIdentifier(30000 + i % 200);
            remixer->setName(QStringLiteral("Remixer %1").arg(i % 200));
            remixer->setRef(QStringLiteral("Remixer"));
            track->setPerformers({artist, remixer});
            track->setLabel(labels.at(i % 40));
            track->setGenre(genre);
            rows.append(zvObjectVariant(track));
            texts.append({track->name(), track->mixName(), artist->name(), remixer->name(),
                          labels.at(i % 40)->name(), genre->name()});
        }
    }
};

const Data &data()
{
    static const Data *shared = new Data;
    return *shared;
}

// The peer: the texts in a plain model, three columns.
class PlainModel : public QAbstractTableModel
{
public:
    void setTexts(const QList<Texts> &texts)
    {
        beginResetModel();
        _texts = texts;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_texts.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const Texts &texts = _texts.at(index.row());
        switch (index.column()) {
        case 0:
            return texts.name;
        case 1:
            return texts.artists;
        default:
            return texts.label;
        }
    }

private:
    QList<Texts> _texts;
};

struct Ours
{
    zv::ArrayController controller;
    ZVTableView table;

    Ours()
    {
        table.resize(900, 700);
        table.verticalHeader()->setDefaultSectionSize(34);
        table.addColumn({"Track",
                         "Track",
                         "self",
                         {},
                         new ZVTrackNameCell,
                         300,
                         20,
                         false,
                         Qt::AlignLeft | Qt::AlignVCenter,
                         "name"});
        table.addColumn({"Artists", "Artists", "self", {}, new ZVArtistRemixerCell, 300});
        table.addColumn({"Label", "Label", "self", {}, new ZVLabelGenreCell, 280});
        table.setController(&controller);
        table.show();
    }
};

struct Peer
{
    PlainModel model;
    QSortFilterProxyModel proxy;
    QTableView table;

    Peer()
    {
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy.setSourceModel(&model);
        table.setModel(&proxy);
        table.resize(900, 700);
        table.verticalHeader()->setDefaultSectionSize(34);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.show();
    }
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The ratio of the medians of the two sides' times.
double report(benchmark::State &state, const std::vector<double> &ours,
              const std::vector<double> &peer)
{
    const double ratio = medianOf(peer) > 0 ? medianOf(ours) / medianOf(peer) : 0;
    state.counters["ratio_to_qt"] = ratio;
    return ratio;
}

void BM_Fill(benchmark::State &state)
{
    const Data &rows = data();
    std::vector<double> ours, peer;
    for (auto _ : state) {
        Ours a;
        Peer b;
        auto start = Clock::now();
        a.controller.setContent(rows.rows);
        QCoreApplication::processEvents();
        ours.push_back(seconds(start));
        start = Clock::now();
        b.model.setTexts(rows.texts);
        QCoreApplication::processEvents();
        peer.push_back(seconds(start));
        state.SetIterationTime(ours.back());
    }
    report(state, ours, peer);
}
BENCHMARK(BM_Fill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer of the sort: the rows' places sorted by std::stable_sort, ascending then descending,
// each from the content's order as the table sorts, on the names read and case folded
// beforehand and compared as the Track column compares them.
void bareSortBothWays(const std::vector<QString> &keys, std::vector<qsizetype> &places)
{
    places.resize(keys.size());
    std::iota(places.begin(), places.end(), qsizetype(0));
    std::stable_sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
        return QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseSensitive) < 0;
    });
    benchmark::DoNotOptimize(places.data());
    std::iota(places.begin(), places.end(), qsizetype(0));
    std::stable_sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
        return QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseSensitive) > 0;
    });
    benchmark::DoNotOptimize(places.data());
}

BenchPairs gSortPairs;
BenchPairs gScrollPairs;

void BM_SortByNameBothWays(benchmark::State &state)
{
    const Data &rows = data();
    Ours a;
    a.controller.setContent(rows.rows);
    std::vector<QString> keys;
    keys.reserve(size_t(rows.texts.size()));
    for (const Texts &texts : rows.texts)
        keys.push_back(texts.name.toCaseFolded());
    std::vector<qsizetype> places;
    for (auto _ : state) {
        // The table first in one iteration, the bare sort first in the next.
        runBenchPair(
            gSortPairs, int(gSortPairs.ours.size()),
            [&] {
                const auto start = Clock::now();
                a.table.horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
                a.table.horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
                return seconds(start);
            },
            [&] {
                const auto start = Clock::now();
                bareSortBothWays(keys, places);
                return seconds(start);
            });
        state.SetIterationTime(gSortPairs.ours.back());
        // The table starts unsorted again, with its rows given anew: nothing the last
        // iteration read about them is of use.
        a.controller.setSortDescriptors({});
        a.controller.setContent(rows.rows);
    }
    // Both put the rows in the same order (the names differ from row to row).
    a.controller.setSortDescriptors(
        {{QStringLiteral("name"), false, zv::SortComparison::CaseInsensitiveCompare}});
    const QVariantList arranged = a.controller.arrangedObjects();
    for (qsizetype i = 0; i < qsizetype(places.size()); i += 997) {
        if (zvObjectFromVariant<ZVTrack>(arranged.at(i))->name()
            != rows.texts.at(qsizetype(places[size_t(i)])).name) {
            state.SkipWithError("the table and the bare sort ordered the rows differently");
            return;
        }
    }
    state.counters["ratio_to_bare_sort"] = gSortPairs.ratio();
}
BENCHMARK(BM_SortByNameBothWays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Scrolls through the pages of one pass; every pass shows rows no pass showed before, as a
// person scrolling down a long list sees them.
template<class View>
double scrollPages(View &view, int pass)
{
    QScrollBar *bar = view.verticalScrollBar();
    const auto start = Clock::now();
    for (int page = 0; page < kPages; ++page) {
        bar->setValue((pass * kPages + page) * view.viewport()->height());
        view.viewport()->repaint();
    }
    return seconds(start);
}

void BM_ScrollFiftyPages(benchmark::State &state)
{
    const Data &rows = data();
    Ours a;
    Peer b;
    a.controller.setContent(rows.rows);
    b.model.setTexts(rows.texts);
    QCoreApplication::processEvents();
    int pass = 0;
    for (auto _ : state) {
        // Ours first in one pass, the peer first in the next.
        runBenchPair(
            gScrollPairs, pass, [&] { return scrollPages(a.table, pass); },
            [&] { return scrollPages(b.table, pass); });
        ++pass;
        state.SetIterationTime(gScrollPairs.ours.back());
        a.table.verticalScrollBar()->setValue(0);
        b.table.verticalScrollBar()->setValue(0);
    }
    state.counters["ratio_to_qt"] = gScrollPairs.ratio();
}
BENCHMARK(BM_ScrollFiftyPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_SelectAllAndCopy(benchmark::State &state)
{
    const Data &rows = data();
    Ours a;
    Peer b;
    a.controller.setContent(rows.rows);
    b.model.setTexts(rows.texts);
    std::vector<double> ours, peer;
    for (auto _ : state) {
        auto start = Clock::now();
        a.table.selectAll();
        a.table.copy(nullptr);
        ours.push_back(seconds(start));
        start = Clock::now();
        b.table.selectAll();
        // The peer copies what its rows show, in row order.
        QModelIndexList selected = b.table.selectionModel()->selectedRows();
        std::sort(selected.begin(), selected.end(),
                  [](const QModelIndex &x, const QModelIndex &y) { return x.row() < y.row(); });
        QStringList lines;
        lines.reserve(selected.size());
        for (const QModelIndex &index : selected)
            lines.append(index.data().toString() + QStringLiteral(" - ")
                         + index.siblingAtColumn(1).data().toString());
        auto *mime = new QMimeData;
        mime->setText(lines.join(QLatin1Char('\n')));
        QApplication::clipboard()->setMimeData(mime);
        peer.push_back(seconds(start));
        state.SetIterationTime(ours.back());
        a.table.clearSelection();
        b.table.clearSelection();
    }
    report(state, ours, peer);
}
BENCHMARK(BM_SelectAllAndCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zvInitKitResources();
    zvInstallKeyPathAccessor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gSortPairs.ratio() > 0)
        recordBenchPairs("item table, 100,000 rows: sort by name both ways",
                         "bare std::stable_sort of the same keys", gSortPairs, 1.5);
    if (gScrollPairs.ratio() > 0)
        recordBenchPairs("item table, 100,000 rows: scroll a screen (50 in turn)",
                         "bare QTableView", gScrollPairs, 1.3);
    return 0;
}
