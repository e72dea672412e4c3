// Repainting the Available table of 10,000 downloads, 20 of them transferring (painted bars
// with their amounts), against a bare QTableView painting the same rows' texts from a
// QStandardItemModel, both 1100 x 700 on the offscreen platform, in the same run.

#include "ZVDownloadController.h"
#include "ZVDownloadListScreen.h"
#include "ZVDownloader.h"
#include "ZVTableView.h"
#include "ZVView.h"

#include "ZVDownload.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTrack.h"
#include "ui/ArrayController.h"

#include "support/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include <chrono>

namespace {

// Both benchmarks take their row count and their number of transferring rows from here, so the two
// tables stay comparable.
constexpr int kRows = 10000;
constexpr int kTransferring = 20;
const QSize kSize(1100, 700);

// Builds the same rows on each call, with consecutive identifiers and numbered names, so both
// benchmarks show the same tracks. The label and the genre are single objects shared by all rows.
QList<ZVDownloadPtr> makeDownloads()
{
    QList<ZVDownloadPtr> downloads;
    auto label = std::make_shared<ZVLabel>();
    label->setName(QStringLiteral("Dully Recordings"));
    auto genre = std::make_shared<ZVGenre>();
    genre->setName(QStringLiteral("Breaks"));
    for (int i = 0; i < kRows; ++i) {
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(1000000 + i);
        track->setName(QStringLiteral("Lumen Island %1").arg(i));
        track->setMixName(QStringLiteral("Original Mix"));
        track->setLabel(label);
        track->setGenre(genre);
        auto download = std::make_shared<ZVDownload>();
        download->setIdentifier(800000 + i);
        download->setTrack(track);
        // The first rows on screen transfer.
        if (i < kTransferring) {
            download->setStatus(ZVDownloader::Downloading);
            // The amounts grow by row, so the bars differ: the first row has 100,000 of 4,000,000
            // bytes (2.5 %), the twentieth 2,000,000 (half).
            download->setProgress(ZVDownload::Progress{double(i + 1) * 100000.0, 4000000.0});
        } else {
            download->setStatus(ZVDownloader::Ready);
        }
        downloads.append(download);
    }
    return downloads;
}

// render() paints synchronously into the image, background and child widgets included, so the
// timing covers the painting itself and no event loop or screen update.
void paintInto(QWidget *viewport, QImage &image)
{
    QPainter painter(&image);
    viewport->render(&painter);
}

// Times only the repaint: filling the controller, showing the screen and laying it out all happen
// before the loop.
void BM_AvailableTable(benchmark::State &state)
{
    ZVDownloadController controller(nullptr);
    QVariantList rows;
    for (const ZVDownloadPtr &download : makeDownloads())
        rows.append(zv::archivableVariant(download));
    controller.availableDownloadsController()->setContent(rows);
    QWidget *view = controller.availableScreen()->view();
    view->resize(kSize);
    view->show();
    // Delivers the pending show and layout events; the viewport's size, which the check below and
    // the image depend on, is not settled before that.
    QCoreApplication::processEvents();
    ZVTableView *table = controller.availableScreen()->tableView();
    // A viewport under 350 of the 700 pixels would paint too few rows and make the table look
    // fast, so the run is given up instead.
    if (table->viewport()->height() < kSize.height() / 2) {
        state.SkipWithError("the table is not laid out");
        return;
    }
    state.counters["visible_rows"] = table->rowAt(table->viewport()->height() - 1) + 1;
    // Allocated once outside the loop, so that the allocation is not timed; premultiplied ARGB is
    // a format Qt's raster painter draws into directly.
    QImage image(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // One untimed paint, so that work done only on a first paint, such as filling glyph caches,
    // stays out of the measurement.
    paintInto(table->viewport(), image);
    for (auto _ : state)
        paintInto(table->viewport(), image);
}
BENCHMARK(BM_AvailableTable)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BareTable(benchmark::State &state)
{
    // Declared before the table, so it is destroyed after the view that uses it. The model takes
    // ownership of the items passed to setItem().
    QStandardItemModel model(kRows, 5);
    const QList<ZVDownloadPtr> downloads = makeDownloads();
    for (int row = 0; row < kRows; ++row) {
        const ZVDownloadPtr &download = downloads.at(row);
        const ZVTrackPtr track = download->track();
        model.setItem(row, 0, new QStandardItem(track->name() + u'\n' + track->mixName()));
        model.setItem(row, 1, new QStandardItem(QString()));
        model.setItem(row, 2, new QStandardItem(QStringLiteral("Sate Quiras")));
        model.setItem(row, 3, new QStandardItem(QStringLiteral("Breaks\nDully Recordings")));
        // The text matches the first transferring row, in units of 1024 x 1024 bytes: 100,000 is
        // 0.10 and 4,000,000 is 3.81. All twenty rows repeat it.
        model.setItem(row, 4, new QStandardItem(row < kTransferring
                                                    ? QStringLiteral("0.10 MB of 3.81 MB")
                                                    : QStringLiteral("Ready")));
    }
    QTableView table;
    table.setModel(&model);
    table.verticalHeader()->setDefaultSectionSize(34);
    table.resize(kSize);
    table.show();
    QCoreApplication::processEvents();
    // rowAt() counts from zero, hence the + 1, and a row cut off at the bottom is included. With
    // rows of 34 pixels, a viewport 680 high has row 19 at its last pixel, which gives 20. If no
    // row reaches that pixel, rowAt() gives -1 and the counter shows 0.
    state.counters["visible_rows"] = table.rowAt(table.viewport()->height() - 1) + 1;
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintInto(table.viewport(), image);
    for (auto _ : state)
        paintInto(table.viewport(), image);
}
BENCHMARK(BM_BareTable)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv, and has to come before any benchmark
    // runs.
    benchmark::Initialize(&argc, argv);
    // The two tables take turns, as pairs on the same cores.
    const BenchPairs pairs = runBenchmarkPairs("BM_AvailableTable", "BM_BareTable");
    benchmark::Shutdown();
    // Without a positive ratio there is no comparison to report, so no row is recorded.
    if (pairs.ratio() > 0)
        recordBenchPairs("downloads: repaint the Available table of 10,000 rows (time)",
                         "a bare QTableView of the same texts", pairs, 2.0);
    return 0;
}
