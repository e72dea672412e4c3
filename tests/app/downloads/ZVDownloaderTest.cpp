#include "ZVDownloadPath.h"
#include "ZVDownloader.h"
#include "ZVURLDownload.h"

#include "../shell/LoginPromptDriver.h"
#include "DownloadTestSupport.h"

#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace zv::test;

namespace {

class RecordingEngineDelegate : public ZVDownloaderDelegate
{
public:
    void downloaderDidStart(ZVDownloader *d, const ZVDownloadPtr &) override
    {
        ++started, check(d);
    }
    void downloaderDidReceiveData(ZVDownloader *d, const ZVDownloadPtr &) override
    {
        ++progress;
        check(d);
    }
    void downloaderDidEnd(ZVDownloader *d, const ZVDownloadPtr &download) override
    {
        ended.append(download);
        check(d);
    }
    void downloaderDidFail(ZVDownloader *d, const ZVDownloadPtr &download,
                           const zv::Error &) override
    {
        failed.append(download);
        check(d);
    }
    void check(ZVDownloader *d)
    {
        const int busy = int(d->runningDownloads().size()) + d->outstandingRequestCount();
        mostBusy = std::max(mostBusy, busy);
    }

    int started = 0;
    int progress = 0;
    int mostBusy = 0;
    QList<ZVDownloadPtr> ended;
    QList<ZVDownloadPtr> failed;
};

bool isOver(const ZVDownloadPtr &download)
{
    return download->status() == ZVDownloader::Done || download->status() == ZVDownloader::Failed;
}

class DownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(downloadStore().isRunning());
        setUpStoreSession();
        folder = makeScratchFolder(QStringLiteral("downloads"));
        defaults().setString(folder, ZVDownloader::kDownloadLocationKey);
        defaults().setInteger(4, ZVDownloader::kMaxConcurrentDownloadsKey);
        defaults().setBool(false, ZVDownloader::kUseAdvancedNamingKey);
        defaults().setObject(QVariantList{1, 0}, ZVDownloader::kFolderStructureKey);
        tracks = sampleTrackIds();
        ASSERT_GE(tracks.size(), 5);
    }

    static zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }

    // The release known in full, so no release request is made, and named as the test says.
    static void name(const ZVDownloadPtr &download, const QString &release, const QString &label)
    {
        auto known = std::make_shared<ZVRelease>();
        known->setIdentifier(download->track()->releaseInfo()->identifier());
        known->setName(release);
        known->setTracks({std::make_shared<ZVTrack>()});
        auto ownLabel = std::make_shared<ZVLabel>();
        ownLabel->setName(label);
        known->setLabel(ownLabel);
        download->track()->setReleaseInfo(known);
        download->track()->setLabel(ownLabel);
    }

    static void switchFile(const ZVDownloadPtr &download, const QJsonObject &fields, int count = 1)
    {
        SampleStoreSwitch sw;
        sw.path = QStringLiteral("/downloads/file/%1").arg(download->identifier());
        sw.count = count;
        sw.extra = fields;
        ASSERT_TRUE(downloadStore().addSwitch(sw));
    }

    QString folder;
    QList<qint64> tracks;
    RecordingEngineDelegate delegate;
};

TEST_F(DownloaderTest, FilesLandInsideTheFolderNamedByTheSettings)
{
    struct Case
    {
        const char *what;
        QVariantList structure;
        bool advanced;
        QString release;
        QString label;
        QString fileName; // the server's suggestion
        QString expected; // relative to the download folder; "#" stands for the identifier
    };
    defaults().setString(QStringLiteral("{release_label}/{track_id}"),
                         ZVDownloadFileNamer::kFolderTemplateKey);
    defaults().setString(QStringLiteral("{track_id} {release_name}"),
                         ZVDownloadFileNamer::kFileNameTemplateKey);
    const Case cases[] = {
        {"simple levels in order, cleaned",
         {1, 0, 7},
         false,
         QStringLiteral("Deep: Vol. 1"),
         QStringLiteral(".Hidden/Label"),
         QStringLiteral("A - B (Mix).mp3"),
         QStringLiteral("Deep Vol. 1/Hidden-Label/A - B (Mix).mp3")},
        {"advanced naming keeps the suggestion's extension",
         {},
         true,
         QStringLiteral("Rel/ease"),
         QStringLiteral("Lab"),
         QStringLiteral("x.mp3"),
         QStringLiteral("Lab/T/T Rel-ease.mp3")},
        {"a label of dots stays a folder inside",
         {0},
         false,
         QStringLiteral("R"),
         QStringLiteral("..."),
         QStringLiteral("a.mp3"),
         QStringLiteral("_/a.mp3")},
        {"a traversing suggestion keeps its last segment",
         {0},
         false,
         QStringLiteral("R"),
         QStringLiteral("L"),
         QStringLiteral("../../../evil.mp3"),
         QStringLiteral("L/evil.mp3")},
        {"backslashes count as separators",
         {0},
         false,
         QStringLiteral("R"),
         QStringLiteral("L"),
         QStringLiteral("..\\\\..\\\\win.mp3"),
         QStringLiteral("L/win.mp3")},
        {"dot-dot is no name",
         {},
         false,
         QStringLiteral("R"),
         QStringLiteral("L"),
         QStringLiteral(".."),
         QStringLiteral("download-#")},
        {"a hidden or odd extension is not kept",
         {},
         true,
         QStringLiteral("R"),
         QStringLiteral("L"),
         QStringLiteral("x.mp3;rm -rf"),
         QStringLiteral("L/T/T R")},
    };
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, int(std::size(cases))));
    ASSERT_EQ(downloads.size(), qsizetype(std::size(cases)));
    const bool attributes = fileSystemKeepsUserAttributes(folder);
    if (!attributes)
        std::fprintf(stderr, "note: the file system refuses user attributes; not checked\n");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const ZVDownloadPtr download = downloads.at(qsizetype(i));
        const QString base = QDir(folder).filePath(QString::number(i));
        defaults().setString(base, ZVDownloader::kDownloadLocationKey);
        defaults().setObject(c.structure, ZVDownloader::kFolderStructureKey);
        defaults().setBool(c.advanced, ZVDownloader::kUseAdvancedNamingKey);
        name(download, c.release, c.label);
        switchFile(download, {{"fileName", c.fileName}});

        ZVDownloader downloader(&delegate);
        downloader.download(download);
        ZV_WAIT_UNTIL(isOver(download));
        ASSERT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
        QString expected = c.expected;
        expected.replace(QLatin1Char('#'), QString::number(download->identifier()));
        expected.replace(QStringLiteral("T"), QString::number(download->track()->identifier()));
        EXPECT_EQ(filesBelow(base), QStringList{expected});
        EXPECT_EQ(download->localFile(), QDir(base).filePath(expected));
        EXPECT_EQ(sha256sum(download->localFile()), sha256(storeBody(download)));
        EXPECT_FALSE(download->progress());
        if (attributes) {
            const QUrl url(download->url());
            EXPECT_FALSE(url.query().isEmpty()); // the token is there, and must not be kept
            EXPECT_EQ(originAttribute(download->localFile()),
                      url.adjusted(QUrl::RemoveQuery).toString(QUrl::FullyEncoded));
        }
    }
    EXPECT_EQ(delegate.ended.size(), qsizetype(std::size(cases)));
    EXPECT_TRUE(delegate.failed.isEmpty());
}

TEST_F(DownloaderTest, BadTransfersEndInErrorAndLeaveNoFile)
{
    constexpr qint64 kSize = 200000;
    struct Case
    {
        const char *what;
        QJsonObject fields;
        bool fullDisk;
    };
    const Case cases[] = {
        {"not found", {{"status", 404}}, false},
        {"server error", {{"status", 500}}, false},
        {"cut at 40 %", {{"cutAfter", kSize * 4 / 10}}, false},
        {"no length and cut: short of the store's file size",
         {{"noLength", true}, {"cutAfter", 1000}},
         false},
        {"a longer length announced than sent", {{"announceLength", kSize + 1000}}, false},
        {"a full disk", {}, true},
    };
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, int(std::size(cases))), kSize);
    ASSERT_EQ(downloads.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const ZVDownloadPtr download = downloads.at(qsizetype(i));
        const QString base = QDir(folder).filePath(QString::number(i));
        defaults().setString(base, ZVDownloader::kDownloadLocationKey);
        if (!c.fields.isEmpty())
            switchFile(download, c.fields);
        ZVDownloader downloader(&delegate);
        rlimit saved{};
        if (c.fullDisk) {
            // A file-size limit below the file: writes fail with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        downloader.download(download);
        const bool over = waitUntil([&] { return isOver(download); });
        if (c.fullDisk)
            setrlimit(RLIMIT_FSIZE, &saved);
        ASSERT_TRUE(over);
        EXPECT_EQ(download->status(), ZVDownloader::Failed);
        EXPECT_FALSE(download->message().isEmpty());
        EXPECT_EQ(filesBelow(base), QStringList());
        ASSERT_TRUE(delegate.failed.contains(download));

        // A retry starts the file over and gets it whole.
        downloadStore().clearSwitches();
        downloader.download(download);
        ZV_WAIT_UNTIL(isOver(download));
        ASSERT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
        EXPECT_EQ(QFileInfo(download->localFile()).size(), kSize);
        EXPECT_EQ(download->bytesReceived(), quint64(kSize));
        EXPECT_EQ(sha256sum(download->localFile()), sha256(storeBody(download)));
        EXPECT_EQ(filesBelow(base).size(), 1);
    }
}

TEST_F(DownloaderTest, ExistingNamesAreNeverReplaced)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 2));
    ASSERT_EQ(downloads.size(), 2);
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The final name is taken: Error at once, before a byte is written.
    put(QStringLiteral("taken.mp3"), "mine");
    switchFile(downloads.at(0), {{"fileName", "taken.mp3"}});
    ZVDownloader downloader(&delegate);
    downloader.download(downloads.at(0));
    ZV_WAIT_UNTIL(isOver(downloads.at(0)));
    EXPECT_EQ(downloads.at(0)->status(), ZVDownloader::Failed);
    EXPECT_EQ(filesBelow(folder), QStringList{QStringLiteral("taken.mp3")});

    // Another transfer's temporary name is taken: the next free name is used.
    put(QStringLiteral("busy.mp3.part"), "theirs");
    switchFile(downloads.at(1), {{"fileName", "busy.mp3"}});
    downloader.download(downloads.at(1));
    ZV_WAIT_UNTIL(isOver(downloads.at(1)));
    EXPECT_EQ(downloads.at(1)->status(), ZVDownloader::Done)
        << downloads.at(1)->message().toStdString();
    EXPECT_EQ(filesBelow(folder),
              (QStringList{QStringLiteral("busy-1.mp3"), QStringLiteral("busy.mp3.part"),
                           QStringLiteral("taken.mp3")}));
    QFile mine(QDir(folder).filePath(QStringLiteral("taken.mp3")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
}

TEST_F(DownloaderTest, SchedulingKeepsToTheLimit)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 5) + tracks.mid(0, 5));
    ASSERT_EQ(downloads.size(), 10);
    defaults().setInteger(3, ZVDownloader::kMaxConcurrentDownloadsKey);
    // Distinct names, so that the same track bought twice does not collide.
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    for (const ZVDownloadPtr &download : downloads)
        switchFile(download, {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())},
                              {"slowChunk", 20000},
                              {"slowPause", 0.01}});
    downloadStore().clearRequests();
    ZVDownloader downloader(&delegate);
    for (const ZVDownloadPtr &download : downloads)
        downloader.download(download);
    // One chain starts at once; the others wait.
    EXPECT_EQ(downloader.outstandingRequestCount() + downloader.runningDownloads().size(), 1);
    EXPECT_EQ(downloader.pendingDownloads().size(), 9);
    EXPECT_TRUE(downloader.isDownloading());
    ZV_WAIT_UNTIL(std::all_of(downloads.begin(), downloads.end(), isOver));
    for (const ZVDownloadPtr &download : downloads)
        EXPECT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
    EXPECT_LE(delegate.mostBusy, 3);
    EXPECT_GE(delegate.mostBusy, 2);
    EXPECT_FALSE(downloader.isDownloading());
    // Tracks of the store's lists come with their releases incomplete: asked once each.
    int releaseRequests = 0;
    for (const RecordedRequest &request : downloadStore().requests())
        releaseRequests += request.path.contains(QLatin1String("/catalog/releases/detail"));
    EXPECT_EQ(releaseRequests, 10);

    // With the limit at 0 nothing starts until it is raised.
    const QList<ZVDownloadPtr> more = buy(tracks.mid(0, 2));
    defaults().setInteger(0, ZVDownloader::kMaxConcurrentDownloadsKey);
    for (const ZVDownloadPtr &download : more) {
        name(download, QStringLiteral("R"), QStringLiteral("L"));
        switchFile(download, {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())}});
        downloader.download(download);
    }
    spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(more.at(0)->status(), ZVDownloader::Pending);
    EXPECT_EQ(more.at(1)->status(), ZVDownloader::Pending);
    downloadStore().clearRequests();
    defaults().setInteger(2, ZVDownloader::kMaxConcurrentDownloadsKey);
    downloader.processPending();
    ZV_WAIT_UNTIL(isOver(more.at(0)) && isOver(more.at(1)));
    EXPECT_EQ(more.at(1)->status(), ZVDownloader::Done);
    // A release known in full is not asked for.
    for (const RecordedRequest &request : downloadStore().requests())
        EXPECT_FALSE(request.path.contains(QLatin1String("/catalog/releases/detail")));
}

TEST_F(DownloaderTest, LogInFailuresAskForThePasswordOnce)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 3));
    ASSERT_EQ(downloads.size(), 3);
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    for (const ZVDownloadPtr &download : downloads) {
        name(download, QStringLiteral("R"), QStringLiteral("L"));
        switchFile(download, {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())}});
    }
    auto needAccount = [](int count) {
        SampleStoreSwitch sw;
        sw.path = QStringLiteral("/en-US/xml/user/downloads/checkStatus");
        sw.count = count;
        SampleStoreSwitch::Message message;
        message.name = QStringLiteral("registrationAlertForm");
        sw.message = message;
        ASSERT_TRUE(downloadStore().addSwitch(sw));
    };
    QStringList answers;
    LoginPromptDriver driver([&](QDialog *prompt) {
        // Let other failures arrive while the prompt is open.
        spinEventLoop(std::chrono::milliseconds(300));
        if (answers.isEmpty()) {
            clickCancel()(prompt); // nothing more to try
            return;
        }
        passwordField(prompt)->clear();
        typeAndLogIn(answers.takeFirst())(prompt);
    });

    // Two engines need the account at once: one prompt; the other waits for it and goes on
    // after its log-in.
    needAccount(2);
    answers = {QStringLiteral("secret")};
    RecordingEngineDelegate other;
    ZVDownloader first(&delegate);
    ZVDownloader second(&other);
    first.download(downloads.at(0));
    second.download(downloads.at(1));
    ZV_WAIT_UNTIL(isOver(downloads.at(0)) && isOver(downloads.at(1)));
    EXPECT_EQ(downloads.at(0)->status(), ZVDownloader::Done)
        << downloads.at(0)->message().toStdString();
    EXPECT_EQ(downloads.at(1)->status(), ZVDownloader::Done)
        << downloads.at(1)->message().toStdString();
    EXPECT_EQ(driver.promptsSeen(), 1);

    // A refused password asks again, as a failed log-in.
    needAccount(1);
    answers = {QStringLiteral("wrong"), QStringLiteral("secret")};
    first.download(downloads.at(2));
    ZV_WAIT_UNTIL(isOver(downloads.at(2)));
    EXPECT_EQ(downloads.at(2)->status(), ZVDownloader::Done)
        << downloads.at(2)->message().toStdString();
    EXPECT_EQ(driver.promptsSeen(), 3);
    EXPECT_FALSE(ZVLoginDetailsController::sharedInstance().inProgress());
}

TEST_F(DownloaderTest, ACancelledPromptSendsTheQueueBackToReady)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 3));
    ASSERT_EQ(downloads.size(), 3);
    for (const ZVDownloadPtr &download : downloads)
        name(download, QStringLiteral("R"), QStringLiteral("L"));
    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/en-US/xml/user/downloads/checkStatus");
    SampleStoreSwitch::Message message;
    message.name = QStringLiteral("registrationAlertForm");
    sw.message = message;
    ASSERT_TRUE(downloadStore().addSwitch(sw));
    defaults().setInteger(1, ZVDownloader::kMaxConcurrentDownloadsKey);
    LoginPromptDriver driver(clickCancel());
    ZVDownloader downloader(&delegate);
    for (const ZVDownloadPtr &download : downloads)
        downloader.download(download);
    ZV_WAIT_UNTIL(driver.promptsSeen() == 1
                  && !ZVLoginDetailsController::sharedInstance().inProgress());
    for (const ZVDownloadPtr &download : downloads)
        EXPECT_EQ(download->status(), ZVDownloader::Ready);
    EXPECT_FALSE(downloader.isDownloading());
    EXPECT_FALSE(downloader.isRunning());
    EXPECT_TRUE(delegate.failed.isEmpty());
    EXPECT_EQ(filesBelow(folder), QStringList());
}

TEST(DownloaderNamesTest, FolderLevelsAreMadeSafe)
{
    struct Case
    {
        QString text;
        QString safe;
    };
    const Case cases[] = {
        {QStringLiteral(".Hidden/Label"), QStringLiteral("Hidden-Label")},
        {QStringLiteral("Deep: Vol. 1"), QStringLiteral("Deep Vol. 1")},
        {QStringLiteral("14/12/26"), QStringLiteral("14-12-26")},
        {QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
        {QString(255, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZVDownloader::makeStringSafe(c.text), c.safe);
    EXPECT_EQ(ZVURLDownload::publicUrl(QUrl(QStringLiteral("http://u:p@h:8/a/b.mp3?token=x#f"))),
              QStringLiteral("http://h:8/a/b.mp3"));
}

// Dots with white space around them are no name either: trimmed, they would make "." or "..".
TEST(DownloaderNamesTest, DotsWithBlanksAroundThemAreNoName)
{
    for (const char *text : {". ", " ..", "... ", "\t.\t"})
        EXPECT_EQ(ZVDownloadPath::cleanComponent(QString::fromLatin1(text)), QStringLiteral("_"))
            << text;
    EXPECT_EQ(ZVDownloadPath::cleanComponent(QStringLiteral(". a")), QStringLiteral(". a"));
    zv::HttpResponse head;
    head.url = QUrl(QStringLiteral("http://store.example/download/. "));
    EXPECT_TRUE(ZVDownloadPath::suggestedFileName(head).isEmpty());
    head.headers.add("Content-Disposition", "attachment; filename=\" .. \"");
    EXPECT_TRUE(ZVDownloadPath::suggestedFileName(head).isEmpty());
}

} // namespace
