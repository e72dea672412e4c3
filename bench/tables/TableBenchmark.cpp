// The item table over 100,000 tracks against its peer, a bare QTableView over a plain
// QAbstractTableModel of the same texts sorted by a QSortFilterProxyModel. Each iteration
// does the same work on both, timed apart; the time reported is the item table's, and the
// "ratio_to_qt" counter is its time over the peer's (below 1 is faster).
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
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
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
        table.addColumn({"Track", "Track", "self", {}, new ZVTrackNameCell, 300, 20, false,
                         Qt::AlignLeft | Qt::AlignVCenter, "name"});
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

void report(benchmark::State &state, double ours, double peer)
{
    state.counters["ratio_to_qt"] = peer > 0 ? ours / peer : 0;
}

void BM_Fill(benchmark::State &state)
{
    const Data &rows = data();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        Ours a;
        Peer b;
        auto start = Clock::now();
        a.controller.setContent(rows.rows);
        QCoreApplication::processEvents();
        const double mine = seconds(start);
        start = Clock::now();
        b.model.setTexts(rows.texts);
        QCoreApplication::processEvents();
        peer += seconds(start);
        ours += mine;
        state.SetIterationTime(mine);
    }
    report(state, ours, peer);
}
BENCHMARK(BM_Fill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByNameBothWays(benchmark::State &state)
{
    const Data &rows = data();
    Ours a;
    Peer b;
    a.controller.setContent(rows.rows);
    b.model.setTexts(rows.texts);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        a.table.horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        a.table.horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        const double mine = seconds(start);
        start = Clock::now();
        b.proxy.sort(0, Qt::AscendingOrder);
        b.proxy.sort(0, Qt::DescendingOrder);
        peer += seconds(start);
        ours += mine;
        state.SetIterationTime(mine);
        // Both start unsorted again.
        a.controller.setSortDescriptors({});
        b.proxy.sort(-1);
    }
    report(state, ours, peer);
}
BENCHMARK(BM_SortByNameBothWays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

template<class View>
double scrollPages(View &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    const auto start = Clock::now();
    for (int page = 0; page < kPages; ++page) {
        bar->setValue(page * view.viewport()->height());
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
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const double mine = scrollPages(a.table);
        peer += scrollPages(b.table);
        ours += mine;
        state.SetIterationTime(mine);
        a.table.verticalScrollBar()->setValue(0);
        b.table.verticalScrollBar()->setValue(0);
    }
    report(state, ours, peer);
}
BENCHMARK(BM_ScrollFiftyPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAllAndCopy(benchmark::State &state)
{
    const Data &rows = data();
    Ours a;
    Peer b;
    a.controller.setContent(rows.rows);
    b.model.setTexts(rows.texts);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        a.table.selectAll();
        a.table.copy(nullptr);
        const double mine = seconds(start);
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
        peer += seconds(start);
        ours += mine;
        state.SetIterationTime(mine);
        a.table.clearSelection();
        b.table.clearSelection();
    }
    report(state, ours, peer);
}
BENCHMARK(BM_SelectAllAndCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zvInitKitResources();
    zvInstallKeyPathAccessor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
