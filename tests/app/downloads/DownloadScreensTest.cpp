// The downloads section's screens through their real widgets on an X server of its own, with
// the lists read from the sample store: the status cell, the source rows' badges and menu,
// the status texts, showing a finished download, dragging and the file-manager entry, and
// screenshots under screenshots/ for a person to look at.
#include "DownloadTestSupport.h"
#include "support/Screenshots.h"
#include "support/WidgetInput.h"

#include "ZVAvailableDownloadsSourceItem.h"
#include "ZVDownloadController.h"
#include "ZVDownloadListScreen.h"
#include "ZVDownloadStatusCell.h"
#include "ZVDownloadedSourceItem.h"
#include "ZVDownloader.h"
#include "ZVServices.h"
#include "ZVPlayedTransformer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVSearchBarController.h"
#include "ZVTableView.h"
#include "ZVView.h"

#include "ZVTrack.h"
#include "ui/ArrayController.h"
#include "ui/ValueTransformer.h"

#include "app/shell/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QClipboard>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>

using namespace zv::test;

namespace {

constexpr double kMiB = 1048576.0;

ZVDownloadPtr downloadWith(int status, std::optional<ZVDownload::Progress> progress = {},
                           const QString &message = {})
{
    auto download = std::make_shared<ZVDownload>();
    download->setStatus(status);
    download->setProgress(progress);
    download->setMessage(message);
    return download;
}

// The cell painted alone onto a dark row of 300 x 34: whether anything but the row's colour
// was drawn in its upper half (the bar) and in its lower half (the amount).
struct Painted
{
    bool upper = false;
    bool lower = false;
};

Painted paintCell(const ZVDownloadPtr &download)
{
    ZVTableView table;
    zv::ArrayController controller;
    controller.setContent({zv::archivableVariant(download)});
    table.setController(&controller);
    table.addColumn({ZVDownloadListScreen::kStatusColumn, QStringLiteral("Status"),
                     QStringLiteral("self"), {}, new ZVDownloadStatusCell, 300});
    const QColor background(40, 40, 40);
    QImage image(300, 34, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 34);
    option.widget = &table;
    table.cellForColumn(0)->paint(&painter, option, table.model()->index(0, 0));
    painter.end();
    Painted painted;
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 300; ++x)
            if (image.pixelColor(x, y) != background) {
                (y < 17 ? painted.upper : painted.lower) = true;
            }
    return painted;
}

TEST(DownloadStatusCellTest, DrawsEachStateAsTheListShowsIt)
{
    struct Case
    {
        const char *name;
        ZVDownloadPtr download;
        QString image;
        QString text;
        bool bar;
        bool indeterminate;
        QString progressText;
    };
    const QList<Case> cases{
        {"ready", downloadWith(ZVDownloader::Ready), "status_green", "Ready", false, false, {}},
        {"pending", downloadWith(ZVDownloader::Pending), "status_orange", "Pending", false,
         false, {}},
        {"bar at 0", downloadWith(ZVDownloader::Downloading, ZVDownload::Progress{0, 20 * kMiB}),
         {}, {}, true, false, {}},
        {"half", downloadWith(ZVDownloader::Downloading,
                              ZVDownload::Progress{10 * kMiB, 20 * kMiB}),
         {}, {}, true, false, "10.00 MB of 20.00 MB - 50% complete"},
        {"full", downloadWith(ZVDownloader::Downloading,
                              ZVDownload::Progress{20 * kMiB, 20 * kMiB}),
         {}, {}, false, false, {}},
        {"unknown length", downloadWith(ZVDownloader::Downloading,
                                        ZVDownload::Progress{3 * kMiB, 1.0, true}),
         {}, {}, true, true, {}},
        {"done", downloadWith(ZVDownloader::Done), {}, {}, false, false, {}},
        {"restored", downloadWith(0), {}, {}, false, false, {}},
        {"error", downloadWith(ZVDownloader::Failed, {}, QStringLiteral("The disk is full")),
         "status_red", "Error: The disk is full", false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZVDownloadStatusCell::Drawing drawing = ZVDownloadStatusCell::drawingFor(*c.download);
        EXPECT_EQ(drawing.imageName, c.image);
        EXPECT_EQ(drawing.text, c.text);
        EXPECT_EQ(drawing.bar, c.bar);
        EXPECT_EQ(drawing.indeterminate, c.indeterminate);
        EXPECT_EQ(drawing.progressText, c.progressText);
        // What reaches the pixels: a bar in the upper half, its amount in the lower one, a
        // dot and text across the middle, or nothing at all.
        const Painted painted = paintCell(c.download);
        const bool drawsSomething = c.bar || !c.text.isEmpty();
        EXPECT_EQ(painted.upper, drawsSomething);
        if (c.bar) {
            EXPECT_EQ(painted.lower, !c.progressText.isEmpty());
        }
    }
}

// The kit's player service as a recorder of the provider last handed over, and how.
struct RecordingPlayer : QObject, ZVPlayerService
{
    enum class Request { None, Play, AddToPlaylist };
    void playbackClicked(QObject *) override {}
    void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        content = provider;
        request = Request::Play;
    }
    void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        content = provider;
        request = Request::AddToPlaylist;
    }

    std::shared_ptr<ZVPlayerContentProvider> content;
    Request request = Request::None;
};

class DownloadScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlayedTransformer>(),
                                                  QStringLiteral("ZVPlayedTransformer"));
        setUpStoreSession();
        downloads = buy(sampleTrackIds(4).mid(0, 4), 20000);
        ASSERT_EQ(downloads.size(), 4);
        zv::UserDefaults::standard().setString(folder.path(),
                                               ZVDownloader::kDownloadLocationKey);
    }

    // The controller's Available list read from the store to its end.
    void readAvailable(ZVDownloadController &controller)
    {
        controller.fetchAvailableDownloads();
        EXPECT_EQ(controller.availableItem()->statusType(), SourceItem::kStatusBusy);
        ZV_WAIT_UNTIL(controller.availableItem()->statusType() == SourceItem::kStatusCount);
    }

    void show(QWidget &window, ZVController &screen, QSize size)
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen.view());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void shoot(QWidget &window, const QString &name)
    {
        zv::test::spinEventLoop(std::chrono::milliseconds(300));
        const QImage shot = window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString screenshots = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(screenshots + u'/' + name));
    }

    // A finished file for the download, in the test's folder.
    QString finish(const ZVDownloadPtr &download)
    {
        const QString path = folder.filePath(QStringLiteral("%1.mp3").arg(download->identifier()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID3");
        download->setLocalFile(path);
        download->setReceivedDate(QDateTime::currentDateTimeUtc());
        return path;
    }

    QTemporaryDir folder;
    QList<ZVDownloadPtr> downloads;
};

TEST_F(DownloadScreensTest, BadgesCountTheWholeListAndTheStatusTextCountsTheShownRows)
{
    ZVDownloadController controller(nullptr);
    ZVDownloadListScreen &screen = *controller.availableScreen();
    readAvailable(controller);
    const int listed = int(controller.availableDownloads().size());
    ASSERT_GE(listed, 4);
    EXPECT_EQ(controller.availableItem()->statusValue(), listed);
    EXPECT_EQ(screen.status(), QStringLiteral("%1 Available Downloads").arg(listed));

    // Filtered to one row: the text says so, the badge still counts every download.
    const qint64 kept = downloads.first()->identifier();
    controller.availableDownloadsController()->setFilterPredicate([kept](const QVariant &row) {
        return zv::archivableCast<ZVDownload>(row)->identifier() == kept;
    });
    EXPECT_EQ(screen.status(), QStringLiteral("1 Available Download"));
    EXPECT_EQ(controller.availableItem()->statusValue(), listed);
    controller.availableDownloadsController()->setFilterPredicate(
        [](const QVariant &) { return false; });
    EXPECT_EQ(screen.status(), QString());
    EXPECT_EQ(controller.availableItem()->statusValue(), listed);

    // While the list is read again the badge keeps its value.
    controller.fetchAvailableDownloads();
    EXPECT_EQ(controller.availableItem()->statusType(), SourceItem::kStatusBusy);
    EXPECT_EQ(controller.availableItem()->statusValue(), listed);
    ZV_WAIT_UNTIL(controller.availableItem()->statusType() == SourceItem::kStatusCount);

    using List = ZVDownloadListScreen::List;
    const struct
    {
        List list;
        qsizetype count;
        const char *text;
    } texts[]{{List::ReDownload, 0, ""},
              {List::ReDownload, 1, "1 Available Re-Download"},
              {List::ReDownload, 3, "3 Available Re-Downloads"},
              {List::Downloaded, 1, "1 Downloaded Track"},
              {List::Downloaded, 2, "2 Downloaded Tracks"}};
    for (const auto &t : texts)
        EXPECT_EQ(ZVDownloadListScreen::statusText(t.list, t.count), QString::fromLatin1(t.text));
}

TEST_F(DownloadScreensTest, AScreenBuiltAfterItsListWasReadShowsItAsOneBuiltBefore)
{
    using List = ZVDownloadController::List;
    // One controller's screen is there from the start, the other's is built on first use.
    ZVDownloadController early(nullptr);
    ZVDownloadListScreen &before = *early.availableScreen();
    ZVDownloadController late(nullptr);
    for (List list : {List::Available, List::ReDownload, List::Downloaded})
        EXPECT_FALSE(late.hasScreen(list));
    readAvailable(early);
    readAvailable(late);
    // The same rows, the second one selected (Ready), all before the late screen exists.
    early.availableDownloadsController()->setContent(
        late.availableDownloadsController()->content());
    for (zv::ArrayController *rows :
         {early.availableDownloadsController(), late.availableDownloadsController()})
        rows->setSelectionIndex(1);
    EXPECT_FALSE(late.hasScreen(List::Available)) << "reading and selecting builds nothing";

    ZVDownloadListScreen &after = *late.availableScreen();
    EXPECT_TRUE(late.hasScreen(List::Available));
    EXPECT_FALSE(late.hasScreen(List::ReDownload));
    EXPECT_FALSE(late.hasScreen(List::Downloaded));
    EXPECT_EQ(after.sourceItem(), late.availableItem());
    ASSERT_FALSE(before.status().isEmpty());
    EXPECT_EQ(after.status(), before.status());
    for (int segment : {0, 1}) {
        EXPECT_TRUE(before.actionControl()->isSegmentEnabled(segment)) << segment;
        EXPECT_EQ(after.actionControl()->isSegmentEnabled(segment),
                  before.actionControl()->isSegmentEnabled(segment))
            << segment;
    }
    EXPECT_EQ(after.tableView()->model()->rowCount(), before.tableView()->model()->rowCount());
    EXPECT_EQ(after.tableView()->model()->columnCount(),
              before.tableView()->model()->columnCount());
    const auto selectedRows = [](ZVDownloadListScreen &screen) {
        QList<int> rows;
        for (const QModelIndex &index : screen.tableView()->selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    };
    EXPECT_EQ(selectedRows(before), QList<int>{1});
    EXPECT_EQ(selectedRows(after), selectedRows(before));
    // Shown from its row, the screen is the one built.
    EXPECT_EQ(late.viewForItem(late.availableItem().get()), static_cast<QWidget *>(after.view()));
    ZV_WAIT_UNTIL(late.availableItem()->statusType() == SourceItem::kStatusCount);
}

TEST_F(DownloadScreensTest, ResetItemReadsTheDownloadedListAgain)
{
    ZVDownloadController controller(nullptr);
    auto &defaults = zv::UserDefaults::standard();
    defaults.setObject(QDateTime::currentDateTimeUtc(),
                       ZVDownloadController::kDownloadedLastCheckTimeKey);
    QMenu *menu = controller.downloadedItem()->contextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Reset Last Check Time"));
    menu->actions().first()->trigger();
    EXPECT_EQ(controller.downloadedItem()->statusType(), SourceItem::kStatusBusy);
    ZV_WAIT_UNTIL(controller.downloadedItem()->statusType() == SourceItem::kStatusCount);
    // Read to its end: the time is the new one.
    EXPECT_TRUE(defaults.objectForKey(ZVDownloadController::kDownloadedLastCheckTimeKey)
                    .toDateTime()
                    .isValid());
}

TEST_F(DownloadScreensTest, AvailableScreenShowsEachState)
{
    QWidget window;
    ZVDownloadController controller(nullptr);
    ZVDownloadListScreen &screen = *controller.availableScreen();
    readAvailable(controller);
    // Only ours, in the order bought.
    QVariantList rows;
    for (const ZVDownloadPtr &download : downloads)
        rows.append(zv::archivableVariant(download));
    controller.availableDownloadsController()->setContent(rows);
    downloads.at(1)->setStatus(ZVDownloader::Pending);
    downloads.at(2)->setStatus(ZVDownloader::Downloading);
    downloads.at(2)->setProgress(ZVDownload::Progress{7.5 * kMiB, 12 * kMiB});
    downloads.at(3)->setStatus(ZVDownloader::Failed);
    downloads.at(3)->setMessage(QStringLiteral("The server answered 500 Internal Server Error"));
    Q_EMIT controller.listChanged(ZVDownloadController::List::Available);

    // "All" is offered while one row is Ready or in Error; the selection's segment follows
    // the selection, and is off after use until the selection changes.
    zv::SegmentedControl *actions = screen.actionControl();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->isSegmentEnabled(1));
    controller.availableDownloadsController()->setSelectionIndex(1); // Pending
    EXPECT_FALSE(actions->isSegmentEnabled(0));
    controller.availableDownloadsController()->setSelectionIndex(3); // Error
    EXPECT_TRUE(actions->isSegmentEnabled(0));
    EXPECT_EQ(screen.settingsButton()->height(), 19);
    EXPECT_EQ(screen.settingsButton()->toolTip(), QStringLiteral("Show download settings"));

    show(window, screen, {1100, 260});
    controller.availableDownloadsController()->clearSelection();
    shoot(window, QStringLiteral("downloads-available.png"));
}

TEST_F(DownloadScreensTest, DownloadedScreenFiltersSelectsDragsAndShowsFiles)
{
    TestAppController app;
    QWidget window; // outlives the controller, as the main window does
    ZVDownloadController controller(nullptr);
    ZVDownloadListScreen &screen = *controller.downloadedScreen();
    QVariantList rows;
    for (const ZVDownloadPtr &download : downloads) {
        finish(download);
        rows.append(zv::archivableVariant(download));
    }
    controller.downloadedController()->setContent(rows);
    show(window, screen, {1100, 260});
    EXPECT_EQ(screen.status(), QStringLiteral("4 Downloaded Tracks"));

    // A notice for a download no longer listed opens nothing; a listed one is filtered,
    // selected and its row chosen in the source list.
    controller.showDownloadedItemWithIdentifier(987654321);
    EXPECT_TRUE(app.selected.isEmpty());
    EXPECT_EQ(controller.downloadedController()->arrangedCount(), 4);
    const ZVDownloadPtr wanted = downloads.at(2);
    controller.showDownloadedItemWithIdentifier(wanted->identifier());
    EXPECT_EQ(app.selected, QList<SourceItem *>{controller.downloadedItem().get()});
    ASSERT_EQ(controller.downloadedController()->selectedObjects().size(), 1);
    EXPECT_EQ(zv::archivableCast<ZVDownload>(
                  controller.downloadedController()->selectedObjects().first()),
              wanted);
    controller.downloadedController()->setFilterPredicate(nullptr);

    // Dragging: the files on disk as file URLs; with every file deleted nothing is written.
    QMimeData data;
    EXPECT_TRUE(screen.writeRows({0, 1}, &data));
    EXPECT_EQ(data.urls().size(), 2);
    for (const ZVDownloadPtr &download : downloads.mid(0, 2))
        QFile::remove(download->localFile());
    QMimeData none;
    EXPECT_FALSE(screen.writeRows({0, 1}, &none));
    EXPECT_TRUE(none.formats().isEmpty());

    // "Show in File Manager" is off as soon as one selected file is missing.
    QAction *show = nullptr;
    for (QAction *action : screen.tableMenu()->actions())
        if (action->data().toInt() == ZVDownloadListScreen::kShowInFileManagerTag)
            show = action;
    ASSERT_TRUE(show);
    EXPECT_EQ(show->text(), QStringLiteral("Show in File Manager"));
    controller.downloadedController()->setSelectionIndexes({0, 2});
    screen.menuNeedsUpdate(screen.tableMenu());
    EXPECT_FALSE(show->isEnabled());
    controller.downloadedController()->setSelectionIndexes({2, 3});
    screen.menuNeedsUpdate(screen.tableMenu());
    EXPECT_TRUE(show->isEnabled());

    // The filter bar, typed into.
    screen.filter(nullptr);
    ASSERT_TRUE(screen.searchBarController()->isShown());
    const QString name = downloads.at(3)->track()->name();
    screen.searchBarController()->searchField()->setText(name.left(name.size() - 1));
    EXPECT_GE(controller.downloadedController()->arrangedCount(), 1);
    controller.downloadedController()->clearSelection();
    shoot(window, QStringLiteral("downloads-downloaded.png"));
}

TEST_F(DownloadScreensTest, AStatusTheColumnCutsShortShowsWhollyInItsToolTip)
{
    QWidget window;
    ZVDownloadController controller(nullptr);
    ZVDownloadListScreen &screen = *controller.availableScreen();
    const QString message = QStringLiteral("The server sent a page (text/html) instead of the "
                                           "file, and says so at more length than the column");
    downloads.at(0)->setStatus(ZVDownloader::Failed);
    downloads.at(0)->setMessage(message);
    controller.availableDownloadsController()->setContent({zv::archivableVariant(downloads.at(0))});
    show(window, screen, {900, 200});
    ZVTableView *table = screen.tableView();
    const QRect cell = table->visualRect(
        table->model()->index(0, table->columnWithIdentifier(ZVDownloadListScreen::kStatusColumn)));
    // The pointer rests on the cell: the window system's hover asks the view for its tip.
    QTest::mouseMove(table->viewport(), cell.center());
    QHelpEvent rest(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(table->viewport(), &rest);
    ZV_WAIT_UNTIL(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Error: ") + message);
    QToolTip::hideText();
}

TEST_F(DownloadScreensTest, ADownloadedRowWithoutItsWholeFileSaysSoAndIsDownloadedAgain)
{
    QWidget window;
    ZVDownloadController controller(nullptr);
    ZVDownloadListScreen &screen = *controller.downloadedScreen();
    zv::UserDefaults::standard().setInteger(2, ZVDownloader::kMaxConcurrentDownloadsKey);
    // Whole, cut short, gone, and never downloaded on this computer.
    const QString whole = folder.filePath(QStringLiteral("whole.mp3"));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(downloads.at(0)->fileSize(), 'a'));
    file.close();
    downloads.at(0)->setLocalFile(whole);
    finish(downloads.at(1));
    downloads.at(2)->setLocalFile(folder.filePath(QStringLiteral("gone.mp3")));
    QVariantList rows;
    for (const ZVDownloadPtr &download : downloads) {
        download->setReceivedDate(QDateTime::currentDateTimeUtc());
        rows.append(zv::archivableVariant(download));
    }
    controller.downloadedController()->setContent(rows);
    show(window, screen, {1200, 260});
    ZV_WAIT_UNTIL(controller.fileState(downloads.at(3)->identifier())
                  != ZVDownloadFileState::Unknown);
    const QStringList said{QString(), QStringLiteral("File incomplete"),
                           QStringLiteral("File missing"), QStringLiteral("Not on this computer")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ZVDownloadStatusCell::drawingFor(
                      *downloads.at(i), controller.fileState(downloads.at(i)->identifier()))
                      .text,
                  said.at(i))
            << i;
    shoot(window, QStringLiteral("downloads-downloaded-files.png"));

    // The row's menu: offered for the gone file, not for the whole one.
    ZVTableView *table = screen.tableView();
    const int status = table->columnWithIdentifier(ZVDownloadListScreen::kStatusColumn);
    auto rowOf = [&](const ZVDownloadPtr &download) {
        const QVariantList arranged = controller.downloadedController()->arrangedObjects();
        for (int row = 0; row < arranged.size(); ++row)
            if (zv::archivableCast<ZVDownload>(arranged.at(row)) == download)
                return table->visualRect(table->model()->index(row, status)).center();
        return QPoint();
    };
    auto openMenuOn = [&](const ZVDownloadPtr &download) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowOf(download));
        zv::test::rightClick(table->viewport(), rowOf(download));
        return zv::test::waitUntil(
            [] { return zv::test::openMenu() && zv::test::openMenu()->isVisible(); });
    };
    ASSERT_TRUE(openMenuOn(downloads.at(0)));
    QAction *again = zv::test::menuEntry(zv::test::openMenu(), QStringLiteral("Download Again"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isEnabled());
    zv::test::openMenu()->close();
    ASSERT_TRUE(openMenuOn(downloads.at(2)));
    EXPECT_TRUE(again->isEnabled());
    ASSERT_TRUE(zv::test::clickMenuEntry(zv::test::openMenu(), QStringLiteral("Download Again")));
    ZV_WAIT_UNTIL(downloads.at(2)->status() == ZVDownloader::Done
                  || downloads.at(2)->status() == ZVDownloader::Failed);
    ASSERT_EQ(downloads.at(2)->status(), ZVDownloader::Done)
        << downloads.at(2)->message().toStdString();
    EXPECT_EQ(QFileInfo(downloads.at(2)->localFile()).size(), downloads.at(2)->fileSize());
    ZV_WAIT_UNTIL(controller.fileState(downloads.at(2)->identifier())
                  == ZVDownloadFileState::Whole);
}

TEST_F(DownloadScreensTest, ARowsMenuBeginsWithTheEntriesOfEveryItemListForItsTrack)
{
    QWidget window;
    ZVDownloadController controller(nullptr);
    controller.availableDownloadsController()->setContent(
        {zv::archivableVariant(downloads.at(0)), zv::archivableVariant(downloads.at(1))});
    ZVDownloadListScreen &screen = *controller.availableScreen();
    show(window, screen, {1100, 200});
    ZVTableView *table = screen.tableView();
    const QPoint second = table
                              ->visualRect(table->model()->index(
                                  1, table->columnWithIdentifier(
                                         ZVDownloadListScreen::kStatusColumn)))
                              .center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
    zv::test::rightClick(table->viewport(), second);
    ASSERT_TRUE(zv::test::waitUntil(
        [] { return zv::test::openMenu() && zv::test::openMenu()->isVisible(); }));
    QStringList titles;
    for (QAction *action : zv::test::openMenu()->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles.mid(0, 8),
              (QStringList{"Play", "Add to Playlist", "Show Info", "Copy", "Copy Link",
                           "Add to Crate", "-", "Download"}));
    EXPECT_EQ(titles.count(QStringLiteral("Play")), 1);
    // The link copied is the row's track's.
    ASSERT_TRUE(zv::test::clickMenuEntry(zv::test::openMenu(), QStringLiteral("Copy Link")));
    const QString link = downloads.at(1)->track()->linkURL().toString(QUrl::FullyEncoded);
    ASSERT_FALSE(link.isEmpty());
    ZV_WAIT_UNTIL(QApplication::clipboard()->text() == link);
}

TEST_F(DownloadScreensTest, DoubleClickInTheReDownloadTablePlaysItsOwnList)
{
    RecordingPlayer player;
    ZVServices::setPlayer(&player);
    QWidget window;
    ZVDownloadController controller(nullptr);
    // Two lists with different rows: the Available list must not be what plays.
    auto rowsOf = [this](qsizetype from) {
        return QVariantList{zv::archivableVariant(downloads.at(from)),
                            zv::archivableVariant(downloads.at(from + 1))};
    };
    controller.availableDownloadsController()->setContent(rowsOf(0));
    controller.redownloadController()->setContent(rowsOf(2));
    ZVDownloadListScreen &screen = *controller.reDownloadScreen();
    show(window, screen, {1100, 260});
    ZVTableView *table = screen.tableView();
    // On the Status column, whose cell has no links to follow.
    const QPoint secondRow
        = table
              ->visualRect(table->model()->index(
                  1, table->columnWithIdentifier(ZVDownloadListScreen::kStatusColumn)))
              .center();

    using Request = RecordingPlayer::Request;
    for (const auto &[doubleClickOnItem, request] :
         {std::pair{0, Request::Play}, std::pair{1, Request::AddToPlaylist}}) {
        SCOPED_TRACE(doubleClickOnItem);
        zv::UserDefaults::standard().setInteger(doubleClickOnItem,
                                                ZVPlayerContentProvider::kDoubleClickKey);
        player.content.reset();
        // A double click's first press selects the row; the test's double click is the
        // second one alone.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, secondRow);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, secondRow);
        ASSERT_TRUE(player.content);
        EXPECT_EQ(player.request, request);
        ASSERT_EQ(player.content->arrangedCount(), 2);
        EXPECT_EQ(player.content->itemAt(0), downloads.at(2)->track());
        EXPECT_EQ(player.content->itemAt(1), downloads.at(3)->track());
        EXPECT_EQ(player.content->selectedItems(), QList<ZVItemPtr>{downloads.at(3)->track()});
    }
    zv::UserDefaults::standard().setInteger(0, ZVPlayerContentProvider::kDoubleClickKey);
    ZVServices::setPlayer(nullptr);
}

} // namespace
