// The tagger's screen drawn by a real X server (Xvfb) and saved under screenshots/ for a
// person to look at: loaded files in the cover flow, the four source rows (one still
// working), candidates with their images from the stand-ins, one chosen.
#include "ArtworkSearchTestSupport.h"
#include "ArtworkTestSupport.h"
#include "ZVArtworkFileListModel.h"
#include "ZVArtworkResultsModel.h"
#include "ZVArtworkSource.h"
#include "ZVArtworkSourceOutlineView.h"
#include "ZVArtworkSourcesModel.h"
#include "ZVArtworkTaggerController.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVView.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace artworktest;

TEST(ArtworkTaggerScreenshot, FilesRowsAndCandidates)
{
    pointSearchesAtSampleStore();
    TestAppController app;
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("shot"));
    QStringList paths;
    for (const char *name : {"v24.mp3", "covers.m4a", "notags.mp3", "v23.mp3"})
        paths << copyOfFixture(QLatin1String(name), folder);
    tagger.addFilesFromArray(paths);
    tagger.fileLoadingQueue().waitUntilAllOperationsAreFinished();
    ZV_WAIT_UNTIL(tagger.files().size() == 4);
    ZV_WAIT_UNTIL(!tagger.source(0)->isWorking() && !tagger.source(1)->isWorking()
                  && !tagger.source(2)->isWorking() && !tagger.source(3)->isWorking());

    // Candidates as the services would give them, their covers served by the stand-in.
    const zv::test::SampleStore &store = zv::test::SampleStore::shared();
    auto candidate = [&](const char *name, const char *artist, int number, int w, int h) {
        auto result = std::make_shared<ZVArtworkSearchResult>(
            store.url(QStringLiteral("/artwork/covers/%1_%2x%3.png").arg(number).arg(w).arg(h)),
            QSizeF(w, h));
        result->setName(QLatin1String(name));
        result->setArtist(QLatin1String(artist));
        return result;
    };
    const QList<QList<ZVArtworkSearchResultPtr>> found = {
        {candidate("Harbour Lights", "Kay Loren", 11, 500, 500)},
        {candidate("Harbour Lights (Deluxe)", "Kay Loren", 12, 600, 600),
         candidate("Harbour Lights", "", 13, 300, 300)},
        {candidate("Harbour Lights", "Kay Loren", 14, 174, 174)},
        {},
    };
    for (int source = 0; source < 4; ++source) {
        for (const auto &result : found.at(source))
            result->setSource(source);
        tagger.artworkSearcherDidFinishWithResults(tagger.searcher(), found.at(source), source);
    }
    tagger.imageLoadingQueue().waitUntilAllOperationsAreFinished();
    ZV_WAIT_UNTIL(std::all_of(tagger.results()->results().cbegin(),
                              tagger.results()->results().cend(),
                              [](const auto &r) { return r->hasLoadedImage(); }));
    // The retailer still searching, to show its spinner.
    tagger.source(3)->setIsWorking(true);

    // Style sheets on the window's parts, as the main window has them.
    QWidget window;
    window.setStyleSheet(QStringLiteral("QSplitter::handle { background: black; }"));
    window.setWindowTitle(QStringLiteral("Artwork Tagging"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tagger.view());
    window.resize(1000, 680);
    window.show();
    ZV_WAIT_UNTIL(window.isVisible());
    const QModelIndex chosen
        = tagger.sourcesModel()->indexForResult(tagger.results()->results().first().get());
    tagger.outlineView()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    tagger.savingQueue().waitUntilAllOperationsAreFinished();
    zv::test::spinEventLoop(std::chrono::milliseconds(300));

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString shots = zv::test::screenshotFolder();
    EXPECT_TRUE(shot.save(shots + QStringLiteral("/artwork-tagger.png")));
    layout->removeWidget(tagger.view());
    tagger.view()->setParent(nullptr);
    tagger.clear();
    drainSearches();
}
