// The tagger's controller and views on the offscreen platform, with files made by ffmpeg and
// the artwork services' stand-ins.
#include "ArtworkDefaults.h"
#include "ArtworkSearchTestSupport.h"
#include "ArtworkTestSupport.h"
#include "PQCollectionView.h"
#include "ZVArtworkFileListModel.h"
#include "ZVArtworkImageView.h"
#include "ZVArtworkResultView.h"
#include "ZVArtworkResultsModel.h"
#include "ZVArtworkSource.h"
#include "ZVArtworkSourceCell.h"
#include "ZVArtworkSourceOutlineDelegate.h"
#include "ZVArtworkSourceOutlineView.h"
#include "ZVArtworkSourcesModel.h"
#include "ZVArtworkTaggerController.h"
#include "SignedAwsSearchRequest.h"
#include "ZVMetadataDetailsView.h"
#include "app/shell/ShellTestSupport.h"

#include "ImageNamed.h"
#include "ZVProgressIndicator.h"
#include "ZVView.h"
#include "foundation/UserDefaults.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/CoverFlowView.h"
#include "ui/SegmentedControl.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace artworktest;

namespace {

// Drives the process-wide tagger controller through whole user journeys (adding files, searching,
// choosing a cover, undoing, quitting) and then checks the files on disk, the models and the
// widgets. Loading and saving run on two operation queues, so a test drains the queue concerned
// and turns the event loop before it looks at results. The controller and the standard defaults
// are shared by the whole process, so the fixture clears the controller around a test and removes
// the settings that would change its outcome. Tests without the fixture work on models, views and
// static functions of their own and need no audio files.
ZVArtworkTaggerController &tagger()
{
    return ZVArtworkTaggerController::sharedInstance();
}

// What a test sets here outlives it, so a setting that a new test changes must be removed in SetUp
// or put back by the test.
zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// A finished queue means only that the workers are done. The short turn of the event loop after it
// lets calls queued to this thread run, so that the file list is filled when this returns.
void waitForLoads()
{
    tagger().fileLoadingQueue().waitUntilAllOperationsAreFinished();
    zv::test::spinEventLoop(std::chrono::milliseconds(10));
}

// A chosen cover is in the record at once but on disk only later, so this must run before a test
// inspects the files it wrote.
void waitForWrites()
{
    tagger().savingQueue().waitUntilAllOperationsAreFinished();
    zv::test::spinEventLoop(std::chrono::milliseconds(10));
}

// Gives several copies of one fixture distinct names in the same folder. A failed rename is
// recorded as a test failure, but the path is still returned.
QString copyAs(const QString &fixture, const QString &folder, const QString &name)
{
    const QString copy = copyOfFixture(fixture, folder);
    const QString target = folder + QLatin1Char('/') + name;
    // QFile::rename does not overwrite, and the target can exist already: one test calls
    // fiveFiles() twice in the same folder.
    QFile::remove(target);
    EXPECT_TRUE(QFile::rename(copy, target));
    return target;
}

// One colour throughout means that a single pixel is enough to tell which image ended up in a file
// or in a composed template.
QImage flatImage(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A candidate in the state it has once its image has arrived, so nothing needs downloading before
// it is chosen. The loaded flag matters: chooseResult() refuses a candidate without it. Source 1
// is the row of Discogs in the outline.
ZVArtworkSearchResultPtr loadedCandidate(const QImage &image, int source = 1)
{
    auto result = std::make_shared<ZVArtworkSearchResult>(QUrl("http://127.0.0.1:1/c.png"),
                                                          QSizeF(image.size()));
    result->setName(QStringLiteral("Candidate"));
    result->setSource(source);
    result->setImage(image);
    result->setHasLoadedImage(true);
    return result;
}

// The first picture's colour at its centre, as mutagen reads the file ("none" without one).
QString pictureColour(const QJsonObject &inspected, const QString &path)
{
    // A path that was not inspected gives an empty object, then an empty array, and so reads as
    // "none".
    const QJsonObject file = inspected.value(path).toObject();
    // The list of pictures is under one of two keys, depending on the file; "covers" is read only
    // where "pictures" is absent.
    const QJsonArray pictures = file.contains(QStringLiteral("pictures"))
                                    ? file.value(QStringLiteral("pictures")).toArray()
                                    : file.value(QStringLiteral("covers")).toArray();
    if (pictures.isEmpty())
        return QStringLiteral("none");
    const QImage image = QImage::fromData(
        QByteArray::fromBase64(pictures.first().toObject().value("data").toString().toLatin1()));
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // The number counts all the pictures while the colour is that of the first alone: two pictures
    // with a red one in front give "2 red". Whatever is not more red than blue reads as "blue", so
    // this suits plain red and blue images only.
    return QStringLiteral("%1 %2").arg(pictures.size()).arg(c.red() > c.blue() ? "red" : "blue");
}

// Gives a test an empty tagger, a scratch folder and scripted answers to alerts. Tests read what
// the alerts said from alerts, and the bottom bar's text and the opened preference panes from app.
class TaggerScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pointSearchesAtSampleStore();
        // Removing a key lets its registered factory value show through again, whatever an earlier
        // test stored.
        for (const QLatin1StringView key :
             {ZVArtworkDefaults::kImportLimit, ZVArtworkDefaults::kImportLimitAlertSuppress,
              ZVArtworkDefaults::kArrangeBy, ZVArtworkDefaults::kTemplateLimit,
              ZVArtworkDefaults::kTemplate, ZVArtworkDefaults::kTagAlbums})
            defaults().removeObjectForKey(key);
        // Flattens an alert to one string, "message | information | [check box title]", with the
        // last part only if the alert has a check box. One comparison then covers the whole
        // dialog.
        alertPresenter.emplace([this](zv::Alert &alert, QWidget *) {
            alerts.append(alert.messageText() + " | " + alert.informativeText()
                          + (alert.showsSuppressionButton()
                                 ? " | [" + alert.suppressionButtonTitle() + "]"
                                 : QString()));
            // The box is ticked before the answer is returned, as a person would do it, so the
            // caller finds both when the alert ends.
            alert.setSuppressionChecked(tickSuppression);
            return answer;
        });
        tagger().clear();
        folder = zv::test::makeScratchFolder(QStringLiteral("tagger"));
    }
    void TearDown() override
    {
        // Loads and writes end before the clear, so that none of them lands in the emptied tagger
        // or in the next test.
        waitForLoads();
        waitForWrites();
        tagger().clear();
        drainSearches();
        // The presenter holds a pointer to this fixture, so it must go before the fixture does. It
        // goes last here, so that an alert raised while the work above drains is still answered.
        alertPresenter.reset();
    }

    // Copies of one fixture, so all five carry the same album title, and a cover chosen for one of
    // them is written to all that are loaded. A second call in the same test replaces the files
    // with new copies.
    QStringList fiveFiles()
    {
        QStringList paths;
        for (int n = 1; n <= 5; ++n)
            paths << copyAs(QStringLiteral("v24.mp3"), folder,
                            QStringLiteral("track%1.mp3").arg(n));
        return paths;
    }

    // Answers the alerts in place of a person.
    std::optional<zv::AlertPresenter> alertPresenter;
    TestAppController app;
    QString folder;
    QStringList alerts;
    // Both values are read each time an alert is shown, so a test can change them between two
    // alerts.
    bool tickSuppression = false;
    int answer = zv::Alert::FirstButton;
};

} // namespace

// First in the file: the tagger lives for the whole process, so this test meets its screen
// not yet built (run after others, it checks what the screen shows only).
TEST_F(TaggerScreenTest, TheScreenBuiltAfterFilesAndResultsCameShowsThem)
{
    // The screen cannot be unbuilt, so this is noted before anything else and decides whether the
    // check that nothing was built has a meaning.
    const bool fresh = !tagger().hasView();
    const QStringList paths = fiveFiles();
    tagger().addFilesFromArray(paths.mid(0, 3));
    waitForLoads();
    ASSERT_EQ(tagger().fileList()->rowCount(), 3);
    // With all four services idle, no late answer can change the number of results counted below.
    ZV_WAIT_UNTIL(!tagger().source(0)->isWorking() && !tagger().source(1)->isWorking()
                  && !tagger().source(2)->isWorking() && !tagger().source(3)->isWorking());
    // The second file selected, a candidate of its search merged, an undoable write made.
    tagger().fileSelection()->setCurrentIndex(tagger().fileList()->index(1),
                                              QItemSelectionModel::ClearAndSelect);
    ZV_WAIT_UNTIL(!tagger().source(0)->isWorking() && !tagger().source(1)->isWorking()
                  && !tagger().source(2)->isWorking() && !tagger().source(3)->isWorking());
    // Counted before the test's own candidate is merged: the sample searches may have found some,
    // and the later checks expect exactly one more.
    const int found = tagger().results()->rowCount();
    const auto candidate = loadedCandidate(flatImage(5, 5, Qt::red), 1);
    tagger().artworkSearcherDidFinishWithResults(tagger().searcher(), {candidate}, 1);
    // Gives the undo stack an entry, which is what enables the third content segment checked
    // below.
    tagger().saveImage(flatImage(300, 300, Qt::blue), tagger().selectedFile());
    waitForWrites();
    if (fresh) {
        EXPECT_FALSE(tagger().hasView()) << "files, searches and writes build nothing";
    }

    // Asking for the view builds it if it does not exist yet, so in a fresh process the files,
    // selection and results are all older than the widgets.
    ASSERT_NE(tagger().view(), nullptr);
    EXPECT_TRUE(tagger().hasView());
    // What came before is on the screen as if it had been there all along.
    EXPECT_EQ(tagger().coverFlow()->selectionIndex(), 1);
    auto *scrollBar = tagger().coverFlow()->findChild<QScrollBar *>();
    ASSERT_NE(scrollBar, nullptr);
    // Three files have the positions 0 to 2, so the maximum is 2 and the selected second file
    // stands at 1.
    EXPECT_EQ(scrollBar->maximum(), 2);
    EXPECT_EQ(scrollBar->value(), 1);
    EXPECT_EQ(tagger().detailsView()->metadata(), tagger().selectedFile());
    // The middle one of three files has a neighbour on both sides, so back and forward are both
    // enabled.
    EXPECT_TRUE(tagger().navigationControls()->isSegmentEnabled(0));
    EXPECT_TRUE(tagger().navigationControls()->isSegmentEnabled(1));
    EXPECT_TRUE(tagger().contentControls()->isSegmentEnabled(0));
    EXPECT_TRUE(tagger().contentControls()->isSegmentEnabled(1));
    EXPECT_TRUE(tagger().contentControls()->isSegmentEnabled(2));
    EXPECT_EQ(tagger().collectionView()->model(), tagger().results());
    EXPECT_EQ(tagger().results()->rowCount(), found + 1);
    ZVArtworkSourcesModel *model = tagger().sourcesModel();
    EXPECT_EQ(tagger().outlineView()->model(), model);
    // The candidate's service row was opened by its results.
    EXPECT_TRUE(tagger().outlineView()->isExpanded(model->index(1, 0)));
    // The singular is used for exactly one candidate: with nothing found by the searches, the
    // test's own makes "1 Result".
    EXPECT_EQ(tagger().status(), found == 0 ? QStringLiteral("1 Result")
                                            : QStringLiteral("%1 Results").arg(found + 1));

    // Cleared, the rows close and the details empty, as before.
    tagger().clear();
    EXPECT_EQ(tagger().detailsView()->metadata(), nullptr);
    EXPECT_FALSE(tagger().contentControls()->isSegmentEnabled(1));
    EXPECT_FALSE(tagger().outlineView()->isExpanded(model->index(1, 0)));
    // The undo history outlives a clear; the next tests start without this write.
    tagger().undoStack()->clear();
}

// The folder holds five files and the limit is 3: the first three are kept, and the two left over
// cause one dialog between them, not one each.
TEST_F(TaggerScreenTest, TheImportLimitStopsTheAddWithOneDialog)
{
    fiveFiles();
    defaults().setInteger(3, ZVArtworkDefaults::kImportLimit);
    // A folder's path is accepted as well as a file's, and the files in it are added.
    tagger().addFileWithPath(folder);
    waitForLoads();
    EXPECT_EQ(tagger().files().size(), 3);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), QStringLiteral("File import limit reached | Only 3 files can be "
                                             "tagged at once, this limit can be tweak via your "
                                             "preferences. | [Do not warn me again]"));

    // Another add shows it again and adds nothing; "Preferences..." opens the settings; a
    // ticked box silences later dialogs.
    answer = zv::Alert::SecondButton;
    tickSuppression = true;
    // The list is already full, so both files are turned away. The count of alerts goes from 1 to
    // 2, not to 3.
    tagger().addFilesFromArray({folder + "/track4.mp3", folder + "/track5.mp3"});
    waitForLoads();
    EXPECT_EQ(tagger().files().size(), 3);
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_EQ(app.panes, QStringList{QStringLiteral("Tagging")});
    EXPECT_TRUE(defaults().boolForKey(ZVArtworkDefaults::kImportLimitAlertSuppress));
    // The ticked box silences the dialog, not the limit: the alerts stay at 2 and the file is
    // still refused.
    tagger().addFileWithPath(folder + "/track5.mp3");
    waitForLoads();
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_EQ(tagger().files().size(), 3);

    // Limit 0: no limit.
    tagger().clear();
    defaults().setInteger(0, ZVArtworkDefaults::kImportLimit);
    tagger().addFileWithPath(folder);
    waitForLoads();
    EXPECT_EQ(tagger().files().size(), 5);
}

// The searcher's address stands for the search itself: a new selection gives a new searcher, and
// answers count only if they come with the current one.
TEST_F(TaggerScreenTest, SelectionSearchesAndStaleAnswersAreDropped)
{
    const QStringList paths = fiveFiles();
    tagger().addFilesFromArray(paths.mid(0, 3));
    waitForLoads();
    // Loading selected the first file (one search), not each file.
    ASSERT_EQ(tagger().fileSelection()->currentIndex().row(), 0);
    // Kept to be compared with the searcher that the next selection makes.
    ZVArtworkSearcher *first = tagger().searcher();
    ASSERT_NE(first, nullptr);
    ZV_WAIT_UNTIL(!tagger().source(0)->isWorking() && !tagger().source(1)->isWorking()
                  && !tagger().source(2)->isWorking() && !tagger().source(3)->isWorking());

    // A candidate shown, then another file selected: the grid empties, all rows work.
    tagger().artworkSearcherDidFinishWithResults(first, {loadedCandidate(flatImage(5, 5, Qt::red))},
                                                 1);
    EXPECT_EQ(tagger().results()->rowCount(), 1);
    EXPECT_EQ(app.label.text(), QString());
    tagger().fileSelection()->setCurrentIndex(tagger().fileList()->index(1),
                                              QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tagger().results()->rowCount(), 0);
    // Nothing waits between the new selection and the end of this test. A wait here would let the
    // real searches answer, and the rows would be idle before they are checked.
    for (int source = 0; source < 4; ++source)
        EXPECT_TRUE(tagger().source(source)->isWorking()) << source;
    ZVArtworkSearcher *second = tagger().searcher();
    EXPECT_NE(second, first);
    // The same file again starts nothing.
    tagger().fileSelection()->setCurrentIndex(tagger().fileList()->index(1),
                                              QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tagger().searcher(), second);
    // An answer of an earlier searcher is never merged.
    ZVArtworkSearcher stale(tagger().currentFile(), &tagger());
    tagger().artworkSearcherDidFinishWithResults(&stale,
                                                 {loadedCandidate(flatImage(5, 5, Qt::red))}, 2);
    EXPECT_EQ(tagger().results()->rowCount(), 0);
    // A dropped answer must not mark its row as finished either, since the real answer for that
    // row is still to come.
    EXPECT_TRUE(tagger().source(2)->isWorking());

    // Results of the current search: the row stops working, its candidate is selectable.
    const auto candidate = loadedCandidate(flatImage(5, 5, Qt::red), 2);
    tagger().artworkSearcherDidFinishWithResults(second, {candidate}, 2);
    EXPECT_FALSE(tagger().source(2)->isWorking());
    // The lookup goes by the candidate's address, so a valid index shows that this very object was
    // merged into the outline.
    const QModelIndex row = tagger().sourcesModel()->indexForResult(candidate.get());
    ASSERT_TRUE(row.isValid());
    EXPECT_TRUE(tagger().sourcesModel()->flags(row) & Qt::ItemIsSelectable);
    EXPECT_EQ(app.label.text(), QString());
}

TEST_F(TaggerScreenTest, ARowWhoseServiceIsNotSetUpSaysSoBesideItsName)
{
    // Discogs without a key, the retailer without its secret; Last.fm and the store set up.
    defaults().setString(QString(), ZVArtworkDefaults::kDiscogsApiKey);
    // Together with the empty key above, this leaves rows 1 and 3 without what they need, while
    // rows 0 and 2 can search as usual.
    defaults().removeObjectForKey(SignedAwsSearchRequest::kSecretKeyDefaultsKey);
    tagger().addFilesFromArray(fiveFiles().mid(0, 1));
    waitForLoads();
    ZV_WAIT_UNTIL(!tagger().source(0)->isWorking() && !tagger().source(1)->isWorking()
                  && !tagger().source(2)->isWorking() && !tagger().source(3)->isWorking());
    EXPECT_TRUE(tagger().source(0)->note().isEmpty());
    EXPECT_TRUE(tagger().source(1)->note().contains(QStringLiteral("no key")));
    EXPECT_TRUE(tagger().source(2)->note().isEmpty());
    EXPECT_TRUE(tagger().source(3)->note().contains(QStringLiteral("no key")));
    // A service that is not set up is told in its row only: no dialog, and nothing in the bottom
    // bar.
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(app.label.text(), QString()) << "no error in the bottom bar";

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the tagger's shared view a child of this window, which lives on the stack.
    layout->addWidget(tagger().view());
    window.resize(1000, 680);
    window.show();
    ZV_WAIT_UNTIL(window.isVisible());
    // Gives the window time to lay out and paint before the picture is taken.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(tagger().outlineView()->grab().toImage().save(
        zv::test::screenshotFolder() + QStringLiteral("/artwork-tagger-sources-not-set-up.png")));
    // A QWidget deletes its children when it is destroyed. The view belongs to the shared
    // controller, so it must be out of the window before the window goes out of scope, or later
    // tests would use a deleted view.
    layout->removeWidget(tagger().view());
    tagger().view()->setParent(nullptr);

    // Set up again, the next search clears the note.
    pointSearchesAtSampleStore();
    tagger().fileSelection()->clearSelection();
    tagger().addFilesFromArray(fiveFiles().mid(1, 1));
    waitForLoads();
    // Notes are renewed by a search, and a search starts when another file becomes current, hence
    // the second file. Putting the keys back does not start one.
    tagger().fileSelection()->setCurrentIndex(tagger().fileList()->index(1),
                                              QItemSelectionModel::ClearAndSelect);
    // Only the two rows that had a note are waited for, as only these are checked.
    ZV_WAIT_UNTIL(!tagger().source(1)->isWorking() && !tagger().source(3)->isWorking());
    EXPECT_TRUE(tagger().source(1)->note().isEmpty());
    EXPECT_TRUE(tagger().source(3)->note().isEmpty());
}

TEST_F(TaggerScreenTest, TheOutlineStatusAndNavigation)
{
    const QStringList paths = fiveFiles();
    tagger().addFilesFromArray(paths.mid(0, 3));
    waitForLoads();
    ZVArtworkSourcesModel *model = tagger().sourcesModel();
    // The four services are top-level rows whether or not they have found anything; their
    // candidates are the children.
    ASSERT_EQ(model->rowCount(), 4);
    const QStringList titles{"Trackmoor", "Discogs", "LastFM", "Retailer"};
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = model->index(row, 0);
        EXPECT_EQ(index.data().toString(), titles.at(row));
        // A service's row is a heading: it cannot be selected, and it is 20 points high where a
        // candidate's row is 30.
        EXPECT_FALSE(model->flags(index) & Qt::ItemIsSelectable) << row;
        EXPECT_EQ(tagger().outlineDelegate()->sizeHint({}, index).height(), 20);
    }
    ZV_WAIT_UNTIL(!tagger().source(3)->isWorking() && !tagger().source(0)->isWorking());
    ZVArtworkSearcher *searcher = tagger().searcher();
    const auto a = loadedCandidate(flatImage(5, 5, Qt::red), 1);
    const auto b = loadedCandidate(flatImage(5, 5, Qt::red), 1);
    // A row whose service still works keeps its candidates unselectable.
    tagger().source(1)->setIsWorking(true);
    tagger().source(1)->setResults({a});
    // The results went straight into the source, past the controller, so the model has to be told
    // to read them again.
    model->reload();
    const QModelIndex working = model->indexForResult(a.get());
    ASSERT_TRUE(working.isValid());
    EXPECT_FALSE(model->flags(working) & Qt::ItemIsSelectable);
    EXPECT_EQ(tagger().outlineDelegate()->sizeHint({}, working).height(), 30);
    // The answer of the current search ends the row's work. The row then has two candidates, not
    // three, although the first was already there.
    tagger().artworkSearcherDidFinishWithResults(searcher, {a, b}, 1);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 2);

    // Status: the count of candidates in the grid.
    const int count = tagger().results()->rowCount();
    EXPECT_EQ(tagger().status(), QStringLiteral("%1 Results").arg(count));
    tagger().results()->setResults({a});
    // The grid's model was changed directly, so the test asks for the new status text itself.
    tagger().updateStatus();
    EXPECT_EQ(tagger().status(), QStringLiteral("1 Result"));

    // The third file's back menu: the second, then the first; forward is empty.
    tagger().fileSelection()->setCurrentIndex(tagger().fileList()->index(2),
                                              QItemSelectionModel::ClearAndSelect);
    // The menu is filled when it is about to open. Nobody opens it here, so the test makes that
    // call.
    tagger().menuNeedsUpdate(tagger().backMenu());
    QStringList back;
    for (QAction *action : tagger().backMenu()->actions())
        back << action->text();
    EXPECT_EQ(back, QStringList({"track2.mp3", "track1.mp3"}));
    tagger().menuNeedsUpdate(tagger().forwardMenu());
    EXPECT_TRUE(tagger().forwardMenu()->isEmpty());
    EXPECT_TRUE(tagger().navigationControls()->isSegmentEnabled(0));
    EXPECT_FALSE(tagger().navigationControls()->isSegmentEnabled(1));
    // The nearest file comes first in the menu, so entry 1 is the first track and triggering it
    // selects row 0.
    tagger().backMenu()->actions().at(1)->trigger();
    EXPECT_EQ(tagger().fileSelection()->currentIndex().row(), 0);

    // Clear: no files, empty status, clear disabled, the rows empty and idle.
    EXPECT_TRUE(tagger().contentControls()->isSegmentEnabled(1));
    // Besides the files, this drops the current searcher, so answers still under way find no
    // search to belong to.
    tagger().clear();
    EXPECT_EQ(tagger().status(), QString());
    EXPECT_FALSE(tagger().contentControls()->isSegmentEnabled(1));
    EXPECT_EQ(tagger().files(), QStringList());
    EXPECT_EQ(tagger().searcher(), nullptr);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 0);
    EXPECT_FALSE(tagger().source(0)->isWorking());
}

// Five candidates tell the orders apart. Setting 0 goes by source, then larger first: d and c
// (source 0), e (1), a (2), b (3). Setting 1 puts exact matches first, larger first within each
// group: b, c, e, then d, a. Setting 2 goes by size alone: 600, 500, 300, 100, 0. The unknown
// setting 7 orders as 0 does.
TEST(TaggerOrdering, ArrangeByTable)
{
    auto make = [](const char *name, double w, double h, int source, bool exact) {
        auto r = std::make_shared<ZVArtworkSearchResult>(QUrl(), QSizeF(w, h));
        r->setName(QLatin1String(name));
        r->setSource(source);
        r->setIsExactMatch(exact);
        return r;
    };
    const QList<ZVArtworkSearchResultPtr> candidates{
        make("a", 300, 300, 2, false), make("b", 500, 500, 3, true), make("c", 100, 100, 0, true),
        make("d", 600, 600, 0, false), make("e", 0, 0, 1, true)};
    const std::pair<qint64, const char *> cases[]
        = {{0, "dceab"}, {1, "bceda"}, {2, "dbace"}, {7, "dceab"}};
    for (const auto &[arrangeBy, expected] : cases) {
        ZVArtworkResultsModel model;
        // The loop variable is a structured binding, which a lambda cannot capture by name before
        // C++20; the named capture copies its value instead.
        model.setOrdering([arrangeBy = arrangeBy](const auto &a, const auto &b) {
            return ZVArtworkTaggerController::arrangesBefore(arrangeBy, a, b);
        });
        model.setResults(candidates);
        QString order;
        for (const auto &r : model.results())
            order += r->name();
        EXPECT_EQ(order, QLatin1String(expected)) << arrangeBy;
        // A loaded image gives "e" its size: a re-sort moves it.
        if (arrangeBy == 2) {
            // In the order by size "e" stands last with 0 x 0. Its image of 700 x 700 beats the
            // 600 of "d", but it moves only when rearrange() sorts again.
            model.results().last()->setImage(flatImage(700, 700, Qt::red));
            model.rearrange();
            EXPECT_EQ(model.results().first()->name(), QStringLiteral("e"));
        }
    }
}

TEST(TaggerChoice, TemplateLimitsAndTheRing)
{
    // The limit table: a candidate whose width or height is at most the limit is framed.
    const std::pair<qint64, int> limits[] = {{0, 0}, {1, 80}, {2, 120}, {3, 180}, {4, 0}, {-1, 0}};
    for (const auto &[setting, pixels] : limits)
        EXPECT_EQ(ZVArtworkTaggerController::templateLimitInPixels(setting), pixels) << setting;

    // The ring on a 300 x 300 template: the disc's square from (81, 81), a hole in the middle
    // and the corners showing the template.
    const QImage composed = ZVArtworkTaggerController::drawTemplate(flatImage(300, 300, Qt::red),
                                                                    flatImage(50, 50, Qt::blue));
    ASSERT_EQ(composed.size(), QSize(300, 300));
    // Measured from the centre (150, 150), the disc's radius is about 150 - 81 = 69. (150, 217) is
    // 67 away and blue, (150, 222) is 72 away and red. On the diagonal, (110, 110) is about 57
    // away and blue, (90, 90) about 85 and red. The hole covers 3 points from the centre but not
    // 10.
    const std::tuple<int, int, const char *> pixels[] = {
        {0, 0, "red"},      {299, 299, "red"}, {150, 150, "red"}, {150, 153, "red"},
        {150, 160, "blue"}, {83, 150, "blue"}, {78, 150, "red"},  {150, 83, "blue"},
        {150, 217, "blue"}, {150, 222, "red"}, {90, 90, "red"},   {110, 110, "blue"},
    };
    for (const auto &[x, y, colour] : pixels) {
        const QColor c = composed.pixelColor(x, y);
        // A pixel blended at an edge passes neither pair of bounds and becomes "mixed", which
        // matches no expected value. The expected side is a std::string so that the texts are
        // compared and not the addresses of two literals.
        EXPECT_EQ(c.red() > 200 && c.blue() < 50   ? "red"
                  : c.blue() > 200 && c.red() < 50 ? "blue"
                                                   : "mixed",
                  std::string(colour))
            << x << "," << y;
    }
}

// The tagger registers its factory values when it is made, over those of the application:
// each must be the application's own, or the preferences would show another (the templates
// by their numbers instead of their names).
TEST(TaggerChoice, TheTaggersFactoryValuesAreTheApplications)
{
    // Two objects of the test's own, one for each set of values. Registered in one object, the
    // later set would cover the earlier, and a difference could not be seen.
    zv::UserDefaults application(QString{});
    ASSERT_TRUE(application.registerDefaultsFromResource(
        zv::test::sourcePath(QStringLiteral("app/resources/Defaults.plist"))));
    const QVariantMap plist = application.registeredDefaults();
    // This local hides the tagger() helper for the rest of the test; the shared controller is not
    // used here.
    zv::UserDefaults tagger(QString{});
    tagger.registerDefaults(ZVArtworkDefaults::factoryDefaults());
    const QVariantMap ours = tagger.registeredDefaults();
    for (auto it = ours.cbegin(); it != ours.cend(); ++it) {
        // Only keys that both sets know are compared, so the tagger may register values that the
        // application's list does not have.
        if (plist.contains(it.key())) {
            EXPECT_EQ(it.value(), plist.value(it.key())) << it.key().toStdString();
        }
    }
    const QVariantList templates = ours.value(ZVArtworkDefaults::kTemplateImages).toList();
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates.at(0).toMap().value(QStringLiteral("name")),
              QStringLiteral("Store Sleeve"));
}

// The undo stack holds one entry for a choice, however many files of the album it wrote. Files are
// compared on disk, before and after, and not through the tagger's own records.
TEST_F(TaggerScreenTest, ChoosingWritesTheAlbumAndOneUndoRestoresEachFile)
{
    // Three files of one album, a fourth without album title.
    QStringList paths;
    for (int n = 1; n <= 3; ++n)
        paths << copyAs(QStringLiteral("v24.mp3"), folder, QStringLiteral("album%1.mp3").arg(n));
    const QString alone = copyAs(QStringLiteral("notags.mp3"), folder, QStringLiteral("alone.mp3"));
    tagger().addFilesFromArray(paths + QStringList{alone});
    waitForLoads();
    ASSERT_EQ(tagger().albumRecords(QStringLiteral("Harbour Lights")).size(), 3);
    const QJsonObject before = inspect(paths);
    QHash<QString, QByteArray> original;
    for (const QString &path : paths) {
        // The fixture starts with two pictures. That makes the later checks stronger: a choice
        // must replace both, and an undo must bring both back.
        EXPECT_EQ(pictureColour(before, path), QStringLiteral("2 red")) << qPrintable(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file is kept, not just its pictures, because undo is expected to restore tags
        // and padding as well.
        original.insert(path, file.readAll());
    }

    // Template 0: a small image is written as it stands; an unloaded candidate is refused.
    defaults().setInteger(0, ZVArtworkDefaults::kTemplate);
    auto unloaded = loadedCandidate(flatImage(300, 300, Qt::blue));
    unloaded->setHasLoadedImage(false);
    tagger().chooseResult(unloaded);
    // An empty undo stack shows that the refused candidate changed nothing, without inspecting the
    // files.
    EXPECT_FALSE(tagger().undoStack()->canUndo());
    tagger().chooseResult(loadedCandidate(flatImage(60, 60, Qt::blue)));
    waitForWrites();
    const QJsonObject written = inspect(paths);
    // One picture is left where there were two: the choice replaces all of a file's pictures and
    // does not add to them.
    for (const QString &path : paths)
        EXPECT_EQ(pictureColour(written, path), QStringLiteral("1 blue")) << qPrintable(path);
    EXPECT_EQ(tagger().undoStack()->count(), 1);
    EXPECT_EQ(tagger().undoStack()->undoText(), QStringLiteral("Set Artwork"));
    EXPECT_TRUE(tagger().contentControls()->isSegmentEnabled(2));

    // One undo: each file is as it was, byte for byte (both of its pictures back).
    tagger().contentControlClicked(2);
    waitForWrites();
    for (const QString &path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE so that a failure prints the path and not the bytes of two
        // whole files.
        EXPECT_TRUE(file.readAll() == original.value(path)) << qPrintable(path);
    }
    EXPECT_FALSE(tagger().contentControls()->isSegmentEnabled(2));

    // A file without album title is written alone (the album keeps its own covers); undo
    // back to no cover removes it.
    tagger().fileSelection()->setCurrentIndex(tagger().fileList()->index(3),
                                              QItemSelectionModel::ClearAndSelect);
    tagger().chooseResult(loadedCandidate(flatImage(300, 300, Qt::blue)));
    waitForWrites();
    EXPECT_EQ(pictureColour(inspect({alone}), alone), QStringLiteral("1 blue"));
    // The album's files were restored just before, so a second red picture here shows that the
    // choice for the lone file did not reach them.
    EXPECT_EQ(pictureColour(inspect({paths.first()}), paths.first()), QStringLiteral("2 red"));
    tagger().undoStack()->undo();
    waitForWrites();
    EXPECT_EQ(pictureColour(inspect({alone}), alone), QStringLiteral("none"));

    // With limit 2 (120) a 500 x 100 candidate goes into the template; 400 x 400 does not.
    zvRegisterImage(QStringLiteral("artwork_tagging_template_1"), flatImage(300, 300, Qt::red));
    defaults().setInteger(1, ZVArtworkDefaults::kTemplate);
    defaults().setInteger(2, ZVArtworkDefaults::kTemplateLimit);
    const ZVAudioFileMetadataPtr record = tagger().fileList()->recordAt(3);
    tagger().chooseResult(loadedCandidate(flatImage(500, 100, Qt::blue)));
    // Framed because the height of 100 is within 120, although the width of 500 is not. The result
    // has the template's size, 300 x 300. No wait is needed: the record changes at once and only
    // the file is written later.
    EXPECT_EQ(record->albumArtwork().size(), QSize(300, 300));
    tagger().chooseResult(loadedCandidate(flatImage(400, 400, Qt::blue)));
    // Both sides are above 120, so the image keeps its own size.
    EXPECT_EQ(record->albumArtwork().size(), QSize(400, 400));
    // A missing template: the image as it stands.
    defaults().setInteger(9, ZVArtworkDefaults::kTemplate);
    tagger().chooseResult(loadedCandidate(flatImage(500, 100, Qt::blue)));
    // The height of 100 would still call for a frame under limit 2, but setting 9 has no image
    // registered, so the original size stays.
    EXPECT_EQ(record->albumArtwork().size(), QSize(500, 100));
}

// Quitting while an album's writes wait behind a busy saving queue: the wait keeps the event
// loop turning (the timer that frees the queue fires inside it) and ends once every file has
// the cover the cover flow already shows; a queue stuck past the limit ends the wait.
TEST_F(TaggerScreenTest, QuittingFinishesTheWritesOfTheCoversAlreadyShown)
{
    const QStringList paths = fiveFiles();
    tagger().addFilesFromArray(paths);
    waitForLoads();
    ASSERT_EQ(tagger().albumRecords(QStringLiteral("Harbour Lights")).size(), 5);
    // The test rests on this: with one operation at a time, a single blocked operation holds back
    // all the writes behind it.
    EXPECT_EQ(tagger().savingQueue().maxConcurrentOperationCount(), 1);
    defaults().setInteger(0, ZVArtworkDefaults::kTemplate);

    // Written on this thread and read on the queue's, hence atomic.
    std::atomic<bool> open{false};
    // Holds the variable above by reference, so an operation made from it has to end before this
    // test returns.
    const auto hold = [&open] {
        while (!open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    tagger().savingQueue().addOperation(hold);
    tagger().chooseResult(loadedCandidate(flatImage(300, 300, Qt::blue)));
    // The timer needs this thread's event loop. If the wait below merely blocked, the queue would
    // stay shut and the call would run into its limit of 60 seconds.
    QTimer::singleShot(100, [&open] { open = true; });
    EXPECT_TRUE(tagger().finishPendingWrites(nullptr, std::chrono::seconds(60)));
    EXPECT_TRUE(open.load());
    const QJsonObject written = inspect(paths);
    for (const QString &path : paths)
        EXPECT_EQ(pictureColour(written, path), QStringLiteral("1 blue")) << qPrintable(path);

    open = false;
    tagger().savingQueue().addOperation(hold);
    // With the queue held and nothing to open it, the limit of 100 milliseconds runs out and the
    // call reports that writes are unfinished.
    EXPECT_FALSE(tagger().finishPendingWrites(nullptr, std::chrono::milliseconds(100)));
    // Lets the held operation end before its variable goes out of scope, and frees the queue for
    // the tests that follow.
    open = true;
    waitForWrites();
    // The same short limit is enough once nothing waits, so the earlier failure came from the held
    // queue.
    EXPECT_TRUE(tagger().finishPendingWrites(nullptr, std::chrono::milliseconds(100)));
}

TEST_F(TaggerScreenTest, AnAlbumGetsTheSameCoverBytesAndKeepsItsOtherFramesAndVersions)
{
    // Six files of one album in both ID3v2 versions, written side by side.
    QStringList paths;
    for (int n = 1; n <= 6; ++n)
        paths << copyAs(n % 2 ? QStringLiteral("v23.mp3") : QStringLiteral("v24.mp3"), folder,
                        QStringLiteral("side%1.mp3").arg(n));
    tagger().addFilesFromArray(paths);
    waitForLoads();
    ASSERT_EQ(tagger().albumRecords(QStringLiteral("Harbour Lights")).size(), paths.size());
    defaults().setInteger(0, ZVArtworkDefaults::kTemplate);
    const QJsonObject before = inspect(paths);
    // The raw data of the frames other than pictures, in file order, so comparing two lists also
    // catches a frame that moved, was lost or was rewritten.
    const auto framesWithoutPictures = [](const QJsonObject &file) {
        QStringList raw;
        for (const QJsonValue &frame : file.value(QStringLiteral("frames")).toArray()) {
            if (frame[QStringLiteral("id")].toString() != QStringLiteral("APIC"))
                raw << frame[QStringLiteral("raw")].toString();
        }
        return raw;
    };

    // Choices, undos and redos made faster than the files are written: every file ends up
    // with what its record shows, the last choice.
    QImage gradient(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x, y, 255 - x));
    }
    tagger().chooseResult(loadedCandidate(flatImage(300, 300, Qt::red)));
    tagger().chooseResult(loadedCandidate(gradient));
    // Each round goes back past both choices to the original pictures and forward to the gradient
    // again, so it ends where it began. With the two choices, that makes 18 changes for every one
    // of the six files.
    for (int round = 0; round < 4; ++round) {
        tagger().undoStack()->undo();
        tagger().undoStack()->undo();
        tagger().undoStack()->redo();
        tagger().undoStack()->redo();
    }
    waitForWrites();

    const QJsonObject after = inspect(paths);
    // The first file's picture is the reference: its pixels are checked once, and the other files
    // need only have the same encoded data.
    const QString firstPicture = after.value(paths.first())
                                     .toObject()
                                     .value(QStringLiteral("pictures"))
                                     .toArray()
                                     .first()[QStringLiteral("data")]
                                     .toString();
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(firstPicture.toLatin1())), gradient);
    for (const QString &path : paths) {
        SCOPED_TRACE(qPrintable(QFileInfo(path).fileName()));
        const QJsonObject old = before.value(path).toObject();
        const QJsonObject now = after.value(path).toObject();
        const QJsonArray pictures = now.value(QStringLiteral("pictures")).toArray();
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_EQ(pictures.first()[QStringLiteral("data")].toString(), firstPicture);
        // A tag keeps the version it came with; writing a cover does not turn 2.3 into 2.4 or the
        // reverse.
        EXPECT_EQ(now.value(QStringLiteral("version")), old.value(QStringLiteral("version")));
        // Saving must not leave an old ID3v1 tag in the file either.
        EXPECT_FALSE(now.value(QStringLiteral("id3v1")).toBool());
        EXPECT_EQ(framesWithoutPictures(now), framesWithoutPictures(old));
    }
}

// The file is loaded normally and vanishes only afterwards, so it is the write that fails and not
// the load.
TEST_F(TaggerScreenTest, AFileRemovedBeforeItsWriteIsReported)
{
    const QString path = copyAs(QStringLiteral("notags.mp3"), folder, QStringLiteral("gone.mp3"));
    tagger().addFileWithPath(path);
    waitForLoads();
    ASSERT_EQ(tagger().files(), QStringList{path});
    // The bottom bar shows the tagger's errors while its view is on screen.
    QWidget window;
    // Setting the parent alone does not tell the controller that its view is now on screen; the
    // next call does.
    tagger().view()->setParent(&window);
    tagger().viewDidMoveToSuperview(tagger().view());
    ASSERT_TRUE(QFile::remove(path));
    tagger().chooseResult(loadedCandidate(flatImage(300, 300, Qt::blue)));
    waitForWrites();
    // The error can reach the bar a little after the queue is empty, so it is waited for instead
    // of checked once.
    ZV_WAIT_UNTIL(app.label.text().startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(app.label.text().contains(QStringLiteral("gone.mp3")))
        << app.label.text().toStdString();
    // The record shows what the file holds: nothing.
    EXPECT_TRUE(tagger().fileList()->recordAt(0)->albumArtwork().isNull());
    // Out of the local window before that is destroyed, which would delete the shared view with
    // it.
    tagger().view()->setParent(nullptr);
}

// In a window whose parts carry style sheets, as the main window's do, the grid keeps its dark
// background: the chosen candidate's white frame and its caption stand out on it.
TEST_F(TaggerScreenTest, TheChosenCandidateStandsOutOnTheDarkGridOfAStyledWindow)
{
    const QStringList paths = fiveFiles();
    tagger().addFilesFromArray(paths.mid(0, 1));
    waitForLoads();
    QWidget window;
    // The rule names only splitter handles, but a style sheet on a window also reaches the widgets
    // inside it through Qt's style sheet style.
    window.setStyleSheet(QStringLiteral("QSplitter::handle { background: black; }"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tagger().view());
    window.resize(1000, 680);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ZV_WAIT_UNTIL(!tagger().source(0)->isWorking() && !tagger().source(1)->isWorking()
                  && !tagger().source(2)->isWorking() && !tagger().source(3)->isWorking());
    const auto candidate = loadedCandidate(flatImage(300, 300, Qt::red), 1);
    tagger().artworkSearcherDidFinishWithResults(tagger().searcher(), {candidate}, 1);
    PQCollectionView *grid = tagger().collectionView();
    // The last item serves, whichever candidate it is, because the check looks at the frame around
    // the picture and not at the picture.
    const QModelIndex item = tagger().results()->index(tagger().results()->rowCount() - 1, 0);
    grid->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
    zv::test::spinEventLoop(std::chrono::milliseconds(50));

    const QImage shot = grid->viewport()->grab().toImage();
    const QRect itemRect = grid->visualRect(item);
    const QRect frame = ZVArtworkResultView::rectForImageFrame(itemRect);
    // Five points in from the bottom right corner, which the few items of one search leave
    // uncovered.
    const QPoint empty(shot.width() - 5, shot.height() - 5);
    ASSERT_TRUE(shot.rect().contains(empty));
    EXPECT_LT(shot.pixelColor(empty).lightness(), 60) << "the grid is dark";
    // Taken on the left edge at half height, where the frame is and the red picture is not.
    EXPECT_GT(shot.pixelColor(frame.left(), frame.center().y()).lightness(), 230)
        << "the chosen frame is white";
    layout->removeWidget(tagger().view());
    tagger().view()->setParent(nullptr);
}

// --- views ----------------------------------------------------------------------------------

TEST(TaggerViews, GridClicksKeysAndFrames)
{
    ZVArtworkResultsModel model;
    QList<ZVArtworkSearchResultPtr> results;
    for (int n = 0; n < 3; ++n)
        results << loadedCandidate(flatImage(500, 400, Qt::red));
    model.setResults(results);
    // Counts what the grid reports, so that a click without effect can be told from one that only
    // failed to change the selection.
    struct Recorder : QObject, PQCollectionViewDelegate
    {
        void itemWasClicked(const QModelIndex &item, PQCollectionView *) override
        {
            clicks << item.row();
        }
        void returnKeyPressedInCollectionView(PQCollectionView *) override { ++returns; }
        QList<int> clicks;
        int returns = 0;
    } recorder;
    QWidget window;
    auto *grid = new PQCollectionView(&window);
    auto *next = new QLabel(&window);
    // A label takes no focus by default. This one gives the Tab key at the end somewhere to go.
    next->setFocusPolicy(Qt::StrongFocus);
    grid->setModel(&model);
    grid->setItemDelegate(new ZVArtworkResultView(grid));
    grid->setHitFrame(&ZVArtworkResultView::rectForImageFrame);
    grid->setCollectionDelegate(&recorder);
    grid->resize(400, 300);
    window.resize(400, 320);
    window.show();
    // With everything selected, a click that is ignored leaves three items, while one that is
    // taken leaves one. From an empty selection the two would be harder to tell apart.
    grid->selectAll();
    ASSERT_EQ(grid->selectionModel()->selectedIndexes().size(), 3);

    const QRect item = grid->visualRect(model.index(1));
    const QRect frame = ZVArtworkResultView::rectForImageFrame(item);
    EXPECT_EQ(frame.size(), QSize(82, 82));
    // Outside the 82 x 82 frame (in the item, under the caption): nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(frame.center().x(), frame.bottom() + 8));
    EXPECT_TRUE(recorder.clicks.isEmpty());
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 3);
    // Inside: that item alone is selected and the click reported.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, frame.center());
    EXPECT_EQ(recorder.clicks, QList<int>{1});
    EXPECT_EQ(grid->selectionModel()->selectedIndexes(), QModelIndexList{model.index(1)});

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(recorder.returns, 1);
    // Tab leaves the grid for the next widget; it does not step from item to item.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus());
}

TEST(TaggerViews, SizeStripDetailsLineAndSpinner)
{
    EXPECT_EQ(ZVArtworkImageView::sizeCaption(QSizeF(500, 400)), QStringLiteral("500 x 400"));
    // The strip is drawn only with an image: its bottom 15 points darken.
    ZVArtworkImageView imageView;
    imageView.resize(100, 100);
    imageView.setImage(flatImage(500, 400, Qt::white));
    // In a view 100 high the strip covers the rows from 85 down, so row 95 is inside it and row 50
    // is plain white picture.
    const QImage shown = imageView.grab().toImage();
    EXPECT_LT(shown.pixelColor(2, 95).lightness(), 200);
    EXPECT_GT(shown.pixelColor(2, 50).lightness(), 250);
    imageView.setImage({});
    QImage empty = imageView.grab().toImage();
    // Without an image both points show the same background, so no strip is left behind.
    EXPECT_EQ(empty.pixelColor(2, 95), empty.pixelColor(2, 50));

    // The details line of a record with only a track title.
    ZVMetadataDetailsView details;
    details.resize(600, 12);
    auto record = std::make_shared<ZVAudioFileMetadata>(QStringLiteral("/a.mp3"));
    record->setTrackTitle(QStringLiteral("  Night <b>Drive</b> "));
    details.setMetadata(record);
    // The label's text is markup, so the title is escaped, and the spaces around it are trimmed.
    // The tip below keeps those spaces.
    EXPECT_EQ(details.trackLabel()->text(),
              QStringLiteral("<b>Track: </b>Night &lt;b&gt;Drive&lt;/b&gt;"));
    // A record without an album or artist still shows the headings; only a missing record empties
    // the labels.
    EXPECT_EQ(details.albumLabel()->text(), QStringLiteral("<b>Album: </b>"));
    EXPECT_EQ(details.artistLabel()->text(), QStringLiteral("<b>Artist: </b>"));
    // Three labels share what is left of the width after 20 points: 580 / 3, so at most 193 each.
    EXPECT_LE(details.trackLabel()->width(), (600 - 20) / 3);
    EXPECT_LT(details.trackLabel()->x(), details.albumLabel()->x());
    // Each tool tip shows its value as typed: Qt renders a tip as markup only when it looks
    // like markup.
    const auto shownTip = [](const QLabel *label) {
        const QString tip = label->toolTip();
        return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
    };
    // The values pull in different directions: a bare ampersand must not appear as an entity, real
    // tags must not vanish as markup, and a typed "&amp;" must not shrink to "&".
    for (const QString &value :
         {QStringLiteral("Drum & Bass"), QStringLiteral("  Night <b>Drive</b> "),
          QStringLiteral("A &amp; B"), QStringLiteral("Tom's \"Mix\"")}) {
        record->setTrackTitle(value);
        record->setAlbumTitle(value);
        details.setMetadata(record);
        EXPECT_EQ(shownTip(details.trackLabel()), value);
        EXPECT_EQ(shownTip(details.albumLabel()), value);
    }
    details.setMetadata(nullptr);
    EXPECT_TRUE(details.trackLabel()->text().isEmpty());

    // A working source row shows its spinner at the right; it goes when the source stops.
    ZVArtworkSource source(QStringLiteral("Discogs"));
    ZVArtworkSourceCell cell;
    QWidget viewport;
    viewport.resize(200, 20);
    QImage canvas(200, 20, QImage::Format_ARGB32_Premultiplied);
    // Declared after the image it paints on, so it is destroyed first, as QPainter requires.
    QPainter painter(&canvas);
    source.setIsWorking(true);
    // Painting a row whose source works is what makes its spinner, as a child of the viewport
    // given here.
    cell.paint(painter, QRect(0, 0, 200, 20), &source, &viewport);
    ZVProgressIndicator *spinner = cell.spinnerForSource(&source);
    ASSERT_NE(spinner, nullptr);
    // For a row of 200 x 20 the 16-point spinner leaves 3 points at the right, 200 - 16 - 3 = 181,
    // and is centred in height, (20 - 16) / 2 = 2.
    EXPECT_EQ(spinner->geometry(), QRect(181, 2, 16, 16));
    EXPECT_FALSE(spinner->isHidden());
    ZV_WAIT_UNTIL(spinner->isAnimating());
    source.setIsWorking(false);
    // Starting was waited for, but stopping is checked at once: the source's change reaches the
    // spinner without another paint.
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
}
