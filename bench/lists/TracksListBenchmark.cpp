// The tracks list against its peer: 1,000, 10,000 and 100,000 tracks read from the sample store
// are handed to the list (setTracks) and its first page painted, all columns shown and every
// tint rule on; the peer is a bare QTableView over a plain model of the same rows' texts. Each
// iteration starts the rows a page further on, so that no first page is painted twice (no
// cache of the list or the peer is warm for it), and does both, timed apart, the list first
// in one iteration and the peer first in the next, on the same cores; "ratio_to_qt" is the
// list's median time over the peer's (below 1 is faster), one row of the run's table per size, and
// "cpu_ratio_to_qt" the same for the main thread's CPU time, which a loaded machine disturbs less.
#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"

#include "ZVKeyValue.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"
#include "ZVTracksController.h"
#include "ZVValueTransformers.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QObject>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class Collector : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        for (const QVariant &row : result.toList())
            if (ZVTrackPtr track = zvObjectFromVariant<ZVTrack>(row))
                tracks.append(track);
    }
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override {}
    QList<ZVTrackPtr> tracks;
};

QList<ZVTrackPtr> &tracks()
{
    static QList<ZVTrackPtr> list;
    return list;
}

// The peer: the texts a person reads in the list's columns.
class PlainModel : public QAbstractTableModel
{
public:
    void setRows(const QList<QStringList> &rows)
    {
        beginResetModel();
        _rows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 9;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return _rows.at(index.row()).value(index.column());
    }

private:
    QList<QStringList> _rows;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The rows of one iteration: the store's tracks from a start that moves on by a page each
// iteration (of every size), so that no first page is painted twice.
QList<ZVTrackPtr> rowsFrom(qsizetype start, qsizetype count)
{
    const QList<ZVTrackPtr> &all = tracks();
    QList<ZVTrackPtr> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rows.append(all.at((start + i) % all.size()));
    return rows;
}

void BM_TracksListFill(benchmark::State &state)
{
    if (tracks().size() < state.range(0)) {
        state.SkipWithError("the store gave fewer tracks");
        return;
    }
    BenchPairs pairs;
    std::vector<double> oursCpu, peerCpu;
    // Across the sizes too: no size paints a first page another size painted.
    static qsizetype start = 0;
    for (auto _ : state) {
        const QList<ZVTrackPtr> rows = rowsFrom(start, state.range(0));
        start += 40;
        QList<QStringList> texts;
        for (const ZVTrackPtr &track : rows) {
            const ZVReleasePtr release = track->releaseInfo();
            const ZVLabelPtr label = track->label();
            texts.append({QString::number(track->trackNumber()), track->name(),
                          track->sortablePerformersString(),
                          release ? release->name() : QString(), label ? label->name() : QString(),
                          track->dateReleased().toString(QStringLiteral("d MMM yyyy")),
                          QString::number(track->price().value_or(0)), QStringLiteral("Buy"),
                          QString()});
        }
        double oursSeconds = 0;
        auto oursSide = [&] {
            ZVTracksController list;
            for (int column = 0; column < list.tracksTableView()->columnCount(); ++column)
                list.tracksTableView()->setColumnHiddenByIdentifier(
                    list.tracksTableView()->column(column).identifier, false);
            list.view()->resize(1200, 700);
            list.view()->show();
            QApplication::processEvents();
            const auto start = Clock::now();
            const double cpu = threadCpuSeconds();
            list.setTracks(rows);
            list.tracksTableView()->viewport()->repaint();
            oursSeconds = seconds(start);
            oursCpu.push_back(threadCpuSeconds() - cpu);
            return oursSeconds;
        };
        auto peerSide = [&] {
            QTableView peer;
            PlainModel model;
            peer.setModel(&model);
            peer.verticalHeader()->setDefaultSectionSize(34);
            peer.resize(1200, 700);
            peer.show();
            QApplication::processEvents();
            const auto start = Clock::now();
            const double cpu = threadCpuSeconds();
            model.setRows(texts);
            peer.viewport()->repaint();
            const double theirs = seconds(start);
            peerCpu.push_back(threadCpuSeconds() - cpu);
            return theirs;
        };
        // Ours first in one iteration, the peer first in the next.
        runBenchPair(pairs, int(pairs.ours.size()), oursSide, peerSide);
        state.SetIterationTime(oursSeconds);
    }
    state.counters["ratio_to_qt"] = pairs.ratio();
    state.counters["cpu_ratio_to_qt"] = medianOf(oursCpu) / medianOf(peerCpu);
    const QByteArray row
        = QStringLiteral("tracks list: %L1 tracks to first paint").arg(state.range(0)).toUtf8();
    recordBenchPairs(row.constData(), "bare QTableView", pairs, 2.0);
}
BENCHMARK(BM_TracksListFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(11);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QProcess store;
    const QString base
        = startBenchSampleStore(store, {QStringLiteral("--tracks"), QStringLiteral("100000")});
    if (base.isEmpty())
        return 1;
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
        defaults.setString(base, QString::fromLatin1(key));
    ZVRequestBuilder::setStoreWebSiteAddress(base);
    zvInstallKeyPathAccessor();
    zvRegisterKitValueTransformers();
    {
        Collector collector;
        ZVTrackAccessor accessor(&collector, false, false);
        accessor.setResultsPerPage(1000);
        accessor.newTracksFrom(QDateTime(), QDateTime());
        tracks() = collector.tracks;
    }
    std::printf("%lld tracks from the sample store\n", static_cast<long long>(tracks().size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tracks().clear();
    stopBenchSampleStore(store);
    return 0;
}
