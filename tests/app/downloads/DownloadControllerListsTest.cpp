// The downloads controller against the sample store, with a real store file: the three lists,
// their records, the engines it feeds, the day's playlist and the desktop notice.
#include "ZVDownloadController.h"
#include "ZVDownloader.h"

#include "../shell/LoginPromptDriver.h"
#include "DownloadTestSupport.h"

#include "SourceListModel.h"
#include "ZVAccountAccessor.h"
#include "ZVDataUtils.h"
#include "ZVStoreStack.h"
#include "ZVTrack.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/MusicLibraryPlaylists.h"
#include "foundation/OperationQueue.h"
#include "ui/ArrayController.h"

#include <QDBusConnection>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace zv::test;
using List = ZVDownloadController::List;

namespace {

// Stands in for the desktop's notification daemon on the test's own bus.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString summary;
        QString body;
    };
    QList<Notice> notices;

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        notices.append({summary, body});
        return uint(notices.size());
    }
    void CloseNotification(uint) {}
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

QList<qint64> identifiers(const QList<ZVDownloadPtr> &downloads)
{
    QList<qint64> ids;
    for (const ZVDownloadPtr &download : downloads)
        ids.append(download->identifier());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class DownloadControllerListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(downloadStore().isRunning());
        setUpStoreSession();
        // A new store file for each test.
        stack = std::make_unique<ZVStoreStack>();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(stack->storePath() + QLatin1String(suffix));
        stack->setSavesAfterEachChange(false);
        ASSERT_TRUE(stack->managedObjectContext());
        folder = makeScratchFolder(QStringLiteral("downloads"));
        defaults().setString(folder, ZVDownloader::kDownloadLocationKey);
        defaults().setInteger(4, ZVDownloader::kMaxConcurrentDownloadsKey);
        defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
        defaults().setBool(false, ZVDownloader::kUseAdvancedNamingKey);
        defaults().setBool(false, ZVDownloadController::kCreatePlaylistKey);
        defaults().setBool(false, ZVDownloadController::kLaunchLibraryKey);
        defaults().setBool(false, ZVDownloadController::kNotificationsKey);
        defaults().removeObjectForKey(ZVDownloadController::kDownloadedLastCheckTimeKey);
        controller = std::make_unique<ZVDownloadController>(stack.get(), defaults());
    }

    void TearDown() override
    {
        controller.reset();
        ZVDownloader::downloadsQueue().waitUntilAllOperationsAreFinished();
    }

    static zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }

    // Reads the list and waits for its badge to come back.
    void read(List list)
    {
        if (list == List::Available)
            controller->fetchAvailableDownloads();
        else if (list == List::ReDownload)
            controller->fetchRedownloadDownloads();
        else
            controller->fetchDownloadedDownloads();
        SourceItemPtr item = list == List::Available    ? controller->availableItem()
                             : list == List::ReDownload ? controller->reDownloadItem()
                                                        : controller->downloadedItem();
        EXPECT_EQ(item->statusType(), 2);
        EXPECT_TRUE(waitUntil([&] { return item->statusType() == 1; }));
    }

    // The store's next answer to the available list asks for an account.
    static void needAccountForTheAvailableList()
    {
        SampleStoreSwitch sw;
        sw.path = kAvailablePath;
        sw.count = 1;
        SampleStoreSwitch::Message message;
        message.name = QStringLiteral("registrationAlertForm");
        sw.message = message;
        ASSERT_TRUE(downloadStore().addSwitch(sw));
    }

    // How often the available list was asked for since the requests were last cleared.
    static int availableReads()
    {
        int reads = 0;
        for (const RecordedRequest &request : downloadStore().requests())
            reads += request.path == kAvailablePath;
        return reads;
    }

    static inline const QString kAvailablePath
        = QStringLiteral("/en-US/xml/user/downloads/available");

    qint64 count(const QString &entity)
    {
        return ZVDataUtils(*stack, defaults()).fetchAllForEntity(entity).size();
    }

    // A record of the download as this computer keeps it, with its file's path and date.
    void recordDownloaded(qint64 identifier, const QString &localFile = {},
                          const QDateTime &received = {}, qint64 fileSize = 0)
    {
        ZVDataUtils utils(*stack, defaults());
        auto record = utils.managedObjectForEntity(QStringLiteral("Downloaded"));
        record->setValue(identifier, QStringLiteral("identifier"));
        record->setValue(QStringLiteral("dj"), QStringLiteral("user"));
        auto download = std::make_shared<ZVDownload>();
        download->setIdentifier(identifier);
        download->setLocalFile(localFile);
        download->setReceivedDate(received);
        download->setFileSize(fileSize);
        record->setValue(zv::archivableVariant(download), QStringLiteral("object"));
        ASSERT_TRUE(utils.save());
    }

    // A file of that many bytes in the download folder.
    QString fileOf(const QString &name, qint64 size)
    {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'a'));
        return path;
    }

    ZVDownloadPtr downloadedEntry(qint64 identifier) const
    {
        for (const ZVDownloadPtr &entry : controller->downloadedDownloads())
            if (entry->identifier() == identifier)
                return entry;
        return nullptr;
    }

    std::unique_ptr<ZVStoreStack> stack;
    std::unique_ptr<ZVDownloadController> controller;
    QString folder;
};

TEST_F(DownloadControllerListsTest, ListsSkipWhatIsRecordedAndNeverRepeat)
{
    recordDownloaded(800001); // available at the store, but downloaded here
    recordDownloaded(800006); // in the Re-Download list
    read(List::Available);
    read(List::Available); // a second read adds nothing twice
    EXPECT_EQ(identifiers(controller->availableDownloads()),
              (QList<qint64>{800002, 800003, 800004, 800005}));
    EXPECT_EQ(controller->availableDownloadsController()->arrangedCount(), 4);
    read(List::ReDownload);
    EXPECT_EQ(identifiers(controller->redownloadDownloads()), (QList<qint64>{800006, 800007}));
    // Every bought track read is recorded once as purchased.
    EXPECT_EQ(count(QStringLiteral("Purchased")), 7);
}

TEST_F(DownloadControllerListsTest, NoPurchasedRecordWithoutAnAccountName)
{
    defaults().setString(QString(), ZVDownloader::kUsernameKey);
    read(List::Available);
    EXPECT_EQ(controller->availableDownloads().size(), 5);
    EXPECT_EQ(count(QStringLiteral("Purchased")), 0);
}

TEST_F(DownloadControllerListsTest, TheDownloadedListStopsAtTheLastCheckUntilReset)
{
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    defaults().setObject(later, ZVDownloadController::kDownloadedLastCheckTimeKey);
    read(List::Downloaded);
    EXPECT_EQ(count(QStringLiteral("Downloaded")), 0);
    const QDateTime checked
        = defaults().objectForKey(ZVDownloadController::kDownloadedLastCheckTimeKey).toDateTime();
    EXPECT_LT(checked, later);
    EXPECT_GT(checked, QDateTime::currentDateTimeUtc().addSecs(-60));

    controller->resetLastCheckTime();
    EXPECT_TRUE(waitUntil([&] { return controller->downloadedItem()->statusType() == 1; }));
    EXPECT_EQ(count(QStringLiteral("Downloaded")), 3);
    ZV_WAIT_UNTIL(controller->downloadedDownloads().size() == 3);
    // The list is kept oldest first.
    const QVariantList rows = controller->downloadedController()->arrangedObjects();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_LE(zv::archivableCast<ZVDownload>(rows.first())->receivedDate(),
              zv::archivableCast<ZVDownload>(rows.last())->receivedDate());
}

TEST_F(DownloadControllerListsTest, FinishedFilesAreRecordedFiledAndAnnounced)
{
    FakeNotificationService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(
        bus.registerObject(zv::DesktopNotifier::kObjectPath, &service,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(zv::DesktopNotifier::kServiceName));
    zv::DesktopNotifier notifier; // the application's
    controller->setNotifier(&notifier);
    defaults().setBool(true, ZVDownloadController::kNotificationsKey);
    defaults().setBool(true, ZVDownloadController::kCreatePlaylistKey);
    QDir(zv::MusicLibraryPlaylists::playlistsFolder()).removeRecursively();
    ASSERT_TRUE(zv::MusicLibraryPlaylists::launch());

    read(List::Available);
    zv::ArrayController *available = controller->availableDownloadsController();
    ASSERT_EQ(available->arrangedCount(), 5);
    const QList<ZVDownloadPtr> all = controller->availableDownloads();
    // Queuing all takes Ready and Error downloads only.
    all.at(0)->setStatus(ZVDownloader::Failed);
    all.at(1)->setStatus(ZVDownloader::Done);
    all.at(2)->setStatus(ZVDownloader::Pending);
    controller->downloadAll();
    EXPECT_TRUE(controller->isDownloading());
    ZV_WAIT_UNTIL(all.at(0)->status() == ZVDownloader::Done
                  && all.at(3)->status() == ZVDownloader::Done
                  && all.at(4)->status() == ZVDownloader::Done);
    ZV_WAIT_UNTIL(!controller->isDownloading());
    EXPECT_EQ(all.at(2)->status(), ZVDownloader::Pending);
    // Finished downloads leave their list and are recorded with their files.
    EXPECT_EQ(identifiers(controller->availableDownloads()), identifiers({all.at(1), all.at(2)}));
    EXPECT_EQ(available->arrangedCount(), 2);
    EXPECT_EQ(count(QStringLiteral("Downloaded")), 3);
    ZV_WAIT_UNTIL(controller->downloadedDownloads().size() == 3);

    // One playlist for the day, every file in it.
    ZV_WAIT_UNTIL(ZVDownloader::downloadsQueue().operationCount() == 0);
    const QString playlist = zv::MusicLibraryPlaylists::playlistPath(
        ZVDownloadController::playlistNameForDate(QDate::currentDate()));
    QFile file(playlist);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << playlist.toStdString();
    const QStringList lines
        = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), QStringLiteral("#EXTM3U"));
    QStringList files = lines.mid(1);
    files.sort();
    QStringList expected{all.at(0)->localFile(), all.at(3)->localFile(), all.at(4)->localFile()};
    expected.sort();
    EXPECT_EQ(files, expected);

    // One notice each, with the track's name and mix.
    ZV_WAIT_UNTIL(service.notices.size() == 3);
    for (const auto &notice : service.notices) {
        EXPECT_EQ(notice.summary, QStringLiteral("Download Complete"));
        EXPECT_TRUE(notice.body.contains(QStringLiteral(" - "))) << notice.body.toStdString();
    }

    // Reading the store's Downloaded list again keeps the local paths.
    const QString local = all.at(0)->localFile();
    controller->resetLastCheckTime();
    EXPECT_TRUE(waitUntil([&] { return controller->downloadedItem()->statusType() == 1; }));
    bool found = false;
    for (const ZVDownloadPtr &entry : controller->downloadedDownloads())
        if (entry->identifier() == all.at(0)->identifier()) {
            EXPECT_EQ(entry->localFile(), local);
            found = true;
        }
    EXPECT_TRUE(found);
    bus.unregisterService(zv::DesktopNotifier::kServiceName);
    bus.unregisterObject(zv::DesktopNotifier::kObjectPath);
}

TEST_F(DownloadControllerListsTest, NoPlaylistIsMadeWhileTheLibraryIsMissingAndLaunchIsOff)
{
    defaults().setBool(true, ZVDownloadController::kCreatePlaylistKey);
    // No music folder: no library to file into.
    QDir(zv::MusicLibraryPlaylists::musicFolder()).removeRecursively();
    read(List::Available);
    const ZVDownloadPtr first = controller->availableDownloads().value(0);
    ASSERT_TRUE(first);
    bool filed = false;
    QObject::connect(controller.get(), &ZVDownloadController::playlistUpdated,
                     [&](const ZVDownloadPtr &) { filed = true; });
    controller->availableDownloadsController()->setSelectionIndex(0);
    controller->download();
    ZV_WAIT_UNTIL(filed);
    EXPECT_EQ(first->status(), ZVDownloader::Done);
    EXPECT_FALSE(QFileInfo::exists(zv::MusicLibraryPlaylists::playlistsFolder()));
}

TEST_F(DownloadControllerListsTest, ALimitChangeRunsBothEngines)
{
    read(List::Available);
    read(List::ReDownload);
    defaults().setInteger(0, ZVDownloader::kMaxConcurrentDownloadsKey);
    controller->availableDownloadsController()->setSelectionIndex(0);
    controller->redownloadController()->setSelectionIndex(0);
    controller->download();
    controller->redownload();
    const auto a = zv::archivableCast<ZVDownload>(
        controller->availableDownloadsController()->arrangedObjectAt(0));
    const auto r
        = zv::archivableCast<ZVDownload>(controller->redownloadController()->arrangedObjectAt(0));
    ASSERT_TRUE(a && r);
    spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(a->status(), ZVDownloader::Pending);
    EXPECT_EQ(r->status(), ZVDownloader::Pending);
    defaults().setInteger(2, ZVDownloader::kMaxConcurrentDownloadsKey);
    ZV_WAIT_UNTIL(a->status() == ZVDownloader::Done && r->status() == ZVDownloader::Done);
}

// A list that needs the account while another part's prompt is open asks no second time: it
// is read again once the log-in after that prompt has brought a session, and keeps its
// badge when none came of it.
TEST_F(DownloadControllerListsTest, AListWaitsForAPromptElsewhereAndItsLogIn)
{
    read(List::Available);
    // The other part logs in with what its prompt answered.
    struct LogIn : ZVAccessorDelegate
    {
        void requestDidFinish(ZVAccessor *, const QVariant &, const QString &) override
        {
            done = true;
        }
        void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override
        {
            done = true;
        }
        bool done = false;
    };
    const struct
    {
        const char *name;
        bool answered;
        int reads;
    } cases[] = {{"cancelled", false, 1}, {"logged in", true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        needAccountForTheAvailableList();
        downloadStore().clearRequests();
        LoginPromptDriver driver([&](QDialog *prompt) {
            if (driver.promptsSeen() > 1) {
                clickCancel()(prompt); // a second prompt: the fault
                return;
            }
            // The list's read fails for want of an account while this prompt is open.
            controller->fetchAvailableDownloads();
            spinEventLoop(std::chrono::milliseconds(500));
            c.answered ? typeAndLogIn(QStringLiteral("secret"))(prompt) : clickCancel()(prompt);
        });
        const std::optional<QString> password
            = ZVLoginDetailsController::sharedInstance().passwordByPromptingWithMessage(
                QStringLiteral("Elsewhere"), QStringLiteral("A request of its own"), false);
        ASSERT_EQ(password.has_value(), c.answered);
        LogIn other;
        std::shared_ptr<ZVAccountAccessor> login;
        if (password) {
            login = std::make_shared<ZVAccountAccessor>(&other, true, true);
            login->loginWithUser(QStringLiteral("dj"), *password);
        }
        ZV_WAIT_UNTIL(availableReads() == c.reads
                      && controller->availableItem()->statusType() == 1);
        // Long enough for a second prompt to have come.
        spinEventLoop(std::chrono::milliseconds(300));
        EXPECT_EQ(driver.promptsSeen(), 1);
        EXPECT_EQ(availableReads(), c.reads);
        EXPECT_EQ(controller->availableDownloads().size(), 5);
    }
}

// The list's own prompt: cancelled, the list keeps its rows and badge; answered, it is read
// again after the log-in.
TEST_F(DownloadControllerListsTest, ACancelledPromptLeavesTheListWithItsBadge)
{
    read(List::Available);
    const struct
    {
        const char *name;
        std::function<void(QDialog *)> answer;
        int reads;
    } cases[] = {{"cancelled", clickCancel(), 1},
                 {"answered", typeAndLogIn(QStringLiteral("secret")), 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        needAccountForTheAvailableList();
        LoginPromptDriver driver(c.answer);
        downloadStore().clearRequests();
        read(List::Available);
        EXPECT_EQ(driver.promptsSeen(), 1);
        EXPECT_EQ(availableReads(), c.reads);
        EXPECT_EQ(controller->availableDownloads().size(), 5);
    }
}

TEST_F(DownloadControllerListsTest, AFilesPathSurvivesALaterRecordOfTheStore)
{
    // Downloaded here long ago by this computer's clock; the store's record is later.
    const QString path = fileOf(QStringLiteral("kept.mp3"), 10);
    recordDownloaded(800006, path, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    controller = std::make_unique<ZVDownloadController>(stack.get(), defaults());
    controller->resetLastCheckTime();
    EXPECT_TRUE(waitUntil([&] { return controller->downloadedItem()->statusType() == 1; }));
    const ZVDownloadPtr entry = downloadedEntry(800006);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->localFile(), path);
    EXPECT_GT(entry->receivedDate(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    // The record keeps it too, for the next start.
    auto record = ZVDataUtils(*stack, defaults())
                      .fetchFirstFor(800006, QStringLiteral("downloadForIdentifier"));
    ASSERT_TRUE(record);
    const auto kept = zv::archivableCast<ZVDownload>(record->valueForKey(QStringLiteral("object")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->localFile(), path);
}

TEST_F(DownloadControllerListsTest, TheDownloadedListIsBackAtStartWithItsBadgeAndItsFiles)
{
    recordDownloaded(800006, fileOf(QStringLiteral("whole.mp3"), 100), {}, 100);
    recordDownloaded(800007, fileOf(QStringLiteral("short.mp3"), 10), {}, 100);
    recordDownloaded(800008, QDir(folder).filePath(QStringLiteral("gone.mp3")));
    recordDownloaded(800009); // downloaded on another computer
    downloadStore().clearRequests();

    // The shell builds the source list; nothing is clicked.
    controller = std::make_unique<ZVDownloadController>(stack.get(), defaults());
    QList<SourceItemPtr> items;
    controller->addItems(items);
    SourceListModel model;
    model.setContent(items);
    const QModelIndex row = model.indexForItem(controller->downloadedItem().get());
    ZV_WAIT_UNTIL(controller->downloadedDownloads().size() == 4);
    EXPECT_EQ(controller->downloadedItem()->statusValue(), 4);
    EXPECT_EQ(model.data(row, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("4"));
    EXPECT_EQ(controller->downloadedController()->arrangedCount(), 4);
    EXPECT_TRUE(downloadStore().requests().isEmpty()) << "restored, not read from the store";

    using State = ZVDownloadFileState;
    ZV_WAIT_UNTIL(controller->fileState(800009) != State::Unknown);
    EXPECT_EQ(controller->fileState(800006), State::Whole);
    EXPECT_EQ(controller->fileState(800007), State::Incomplete);
    EXPECT_EQ(controller->fileState(800008), State::Missing);
    EXPECT_EQ(controller->fileState(800009), State::NotHere);
}

TEST_F(DownloadControllerListsTest, TheBadgesAreDrawnAgainAsADownloadEnds)
{
    QList<SourceItemPtr> items;
    controller->addItems(items);
    SourceListModel model;
    model.setContent(items);
    read(List::Available);
    ASSERT_EQ(controller->availableDownloads().size(), 5);
    // What each row's badge says whenever the source list is told to draw it again.
    QHash<SourceItem *, QList<double>> drawn;
    QObject::connect(&model, &SourceListModel::dataChanged, [&](const QModelIndex &index) {
        if (SourceItem *item = model.itemForIndex(index))
            drawn[item].append(item->statusValue());
    });
    controller->availableDownloadsController()->setSelectionIndex(0);
    controller->download();
    ZV_WAIT_UNTIL(controller->availableDownloads().size() == 4
                  && controller->downloadedDownloads().size() == 1);
    ZV_WAIT_UNTIL(!controller->isDownloading());
    spinEventLoop(std::chrono::milliseconds(50));
    ASSERT_FALSE(drawn[controller->availableItem().get()].isEmpty());
    EXPECT_EQ(drawn[controller->availableItem().get()].last(), 4);
    ASSERT_FALSE(drawn[controller->downloadedItem().get()].isEmpty());
    EXPECT_EQ(drawn[controller->downloadedItem().get()].last(), 1);
}

TEST_F(DownloadControllerListsTest, TheDaysPlaylistMakesItsFolderInTheMusicFolder)
{
    defaults().setBool(true, ZVDownloadController::kCreatePlaylistKey);
    QDir(zv::MusicLibraryPlaylists::playlistsFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(zv::MusicLibraryPlaylists::musicFolder()));
    read(List::Available);
    bool filed = false;
    QObject::connect(controller.get(), &ZVDownloadController::playlistUpdated,
                     [&](const ZVDownloadPtr &) { filed = true; });
    controller->availableDownloadsController()->setSelectionIndex(0);
    controller->download();
    ZV_WAIT_UNTIL(filed);
    QFile playlist(zv::MusicLibraryPlaylists::playlistPath(
        ZVDownloadController::playlistNameForDate(QDate::currentDate())));
    ASSERT_TRUE(playlist.open(QIODevice::ReadOnly)) << playlist.fileName().toStdString();
    EXPECT_TRUE(playlist.readAll().startsWith("#EXTM3U\n"));
}

TEST(DownloadControllerNamesTest, ThePlaylistOfADayIsOneCleanName)
{
    const QString name = ZVDownloadController::playlistNameForDate(QDate(2026, 12, 14));
    EXPECT_TRUE(name.startsWith(QStringLiteral("Trackmoor Downloads - ")));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.contains(QLatin1Char(':')));
    EXPECT_EQ(name, ZVDownloadController::playlistNameForDate(QDate(2026, 12, 14)));
}

} // namespace

#include "DownloadControllerListsTest.moc"
