/*
 * These tests run real downloads against a local sample store and look at what is left on disk, in
 * the status and in the delegate. A test sets the process-wide defaults, buys downloads, arranges
 * odd answers through store switches, starts a downloader and turns the event loop until the
 * downloads are over. Settings and switches have to be in place before the download starts. Other
 * tests cover the journal of temporary files, playlist writing, the log-in prompt and the name
 * cleaning, some of them without a store.
 */
#include "ZVDownloadPath.h"
#include "ZVDownloader.h"
#include "ZVDownloadPath.h"
#include "ZVPartialFiles.h"
#include "ZVURLDownload.h"

#include "../shell/LoginPromptDriver.h"
#include "../shell/ShellTestSupport.h"
#include "DownloadTestSupport.h"

#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVTrack.h"
#include "desktop/MusicLibraryPlaylists.h"
#include "foundation/ErrorDomains.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "support/FullDisk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv::test;

namespace {

// The folders made below gMadeBelow, and how many of them on the main thread (every mkdir of
// the process goes through the one below).
std::mutex gMadeMutex;
// While this is empty nothing is counted. All three values are read and written under gMadeMutex,
// because folders are made on worker threads while the test reads the counts.
QString gMadeBelow;
int gFoldersMade = 0;
int gFoldersMadeOnMainThread = 0;

} // namespace

// A definition in the test program takes precedence over the C library's for dynamically linked
// callers, which is how calls made inside Qt are seen too. The path and mode are passed on
// unchanged, so folders are still made as usual.
extern "C" int mkdir(const char *path, mode_t mode)
{
    using Mkdir = int (*)(const char *, mode_t);
    // RTLD_NEXT looks for the definition after this one; a plain lookup could find this function
    // again and recurse without end. The static is set once, even when several threads arrive
    // together.
    static const auto real = reinterpret_cast<Mkdir>(dlsym(RTLD_NEXT, "mkdir"));
    {
        // The lock covers the counting and is released before the real call, so workers do not
        // wait for each other's disk access.
        std::lock_guard lock(gMadeMutex);
        // This is a comparison of text, so the folder itself counts as well as everything under
        // it. The count goes up before the call is made, so attempts that fail are counted too.
        if (!gMadeBelow.isEmpty() && QString::fromLocal8Bit(path).startsWith(gMadeBelow)) {
            ++gFoldersMade;
            if (zv::isMainThread())
                ++gFoldersMadeOnMainThread;
        }
    }
    return real(path, mode);
}

namespace {

// Records what a downloader reports, for checks after the event. Nothing in it is locked, so the
// callbacks must arrive on the thread that runs the test.
class RecordingEngineDelegate : public ZVDownloaderDelegate
{
public:
    void downloaderDidStart(ZVDownloader *d, const ZVDownloadPtr &) override
    {
        ++started, check(d);
    }
    // The progress is copied at each step because a finished download no longer has one; reading
    // it at the end would show nothing.
    void downloaderDidReceiveData(ZVDownloader *d, const ZVDownloadPtr &download) override
    {
        ++progress;
        if (download->progress())
            bars.append(*download->progress());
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
    // Takes a sample at each callback of the running transfers plus the requests still out, and
    // keeps the highest. A peak between two callbacks is missed, so the value may be lower than
    // the true one but not higher.
    void check(ZVDownloader *d)
    {
        const int busy = int(d->runningDownloads().size()) + d->outstandingRequestCount();
        mostBusy = std::max(mostBusy, busy);
    }

    int started = 0;
    int progress = 0;
    QList<ZVDownload::Progress> bars; // as each progress step left them
    int mostBusy = 0;
    QList<ZVDownloadPtr> ended;
    QList<ZVDownloadPtr> failed;
};

// A file that cannot be opened gives empty bytes, the same as an empty file. Callers that need the
// difference first check that the content is what they expect.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of a download folder that cannot be written.
std::string unwritableFolderMessage(const QString &folder, int code)
{
    // The reason comes from strerror, so the expected text follows the system's wording for that
    // error code and not a fixed phrase.
    return QStringLiteral("The download folder \"%1\" cannot be written (%2): choose another "
                          "folder in Preferences.")
        .arg(folder, QString::fromLocal8Bit(std::strerror(code)))
        .toStdString();
}

// Done and Failed are the two ends. A download sent back to Ready by a cancelled prompt is not
// over in this sense, so those tests wait on isDownloading() instead.
bool isOver(const ZVDownloadPtr &download)
{
    return download->status() == ZVDownloader::Done || download->status() == ZVDownloader::Failed;
}

// A folder that cannot be written, by the superuser either where a read-only mount can be made
// on it (otherwise by its mode); writable again at the end of its scope.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString path)
        : _path(std::move(path))
    {
        // The folder must exist before something can be mounted on it or its mode changed.
        QDir().mkpath(_path);
        _mounted = ::mount("tmpfs", QFile::encodeName(_path).constData(), "tmpfs", MS_RDONLY,
                           "size=64k")
                   == 0;
        // Reached when the mount is refused, as it is for an ordinary user. Without the write bit
        // new files are refused, while reading and entering the folder still work.
        if (!_mounted)
            QFile::setPermissions(_path, QFile::ReadOwner | QFile::ExeOwner);
    }
    // The order matters: the mount has to go first so that the mode is set on the folder beneath
    // it and not on the read-only file system. MNT_DETACH takes the mount away even if something
    // still has it open.
    ~ReadOnlyFolder()
    {
        if (_mounted)
            ::umount2(QFile::encodeName(_path).constData(), MNT_DETACH);
        QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Whether writes into it fail (a mode does not stop the superuser).
    bool stopsWrites() const { return _mounted || ::geteuid() != 0; }
    // The system's reason a write into it fails.
    int failure() const { return _mounted ? EROFS : EACCES; }

private:
    QString _path;
    // Remembers which of the two ways was used. The clean-up, the expected error code and the
    // question whether the superuser is stopped all depend on it.
    bool _mounted = false;
};

// Gives each test a running store with a session, a scratch folder, sample tracks and the same
// starting settings. The settings are process-wide, so what one test changes is still there when
// the next begins.
class DownloaderTest : public ::testing::Test
{
protected:
    // Writes every general download setting the tests vary, which undoes the previous test's
    // changes. The naming templates are not reset, so tests with advanced naming set their own.
    void SetUp() override
    {
        ASSERT_TRUE(downloadStore().isRunning());
        setUpStoreSession();
        folder = makeScratchFolder(QStringLiteral("downloads"));
        defaults().setString(folder, ZVDownloader::kDownloadLocationKey);
        defaults().setInteger(4, ZVDownloader::kMaxConcurrentDownloadsKey);
        defaults().setBool(false, ZVDownloader::kUseAdvancedNamingKey);
        // In this list 1 stands for the release level and 0 for the label level, in path order, so
        // a release "R" on label "L" goes to "R/L".
        defaults().setObject(QVariantList{1, 0}, ZVDownloader::kFolderStructureKey);
        tracks = sampleTrackIds();
        // Tests that need more than five tracks compare the number of downloads with the number
        // they asked for.
        ASSERT_GE(tracks.size(), 5);
    }

    static zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }

    // The release known in full, so no release request is made, and named as the test says.
    static void name(const ZVDownloadPtr &download, const QString &release, const QString &label)
    {
        // The new release keeps the old identifier, so it is still the same release to the store
        // and differs only in being filled in.
        auto known = std::make_shared<ZVRelease>();
        known->setIdentifier(download->track()->releaseInfo()->identifier());
        known->setName(release);
        // One blank track is enough for the release to count as known. SchedulingKeepsToTheLimit
        // checks that no detail request is made for a download named this way.
        known->setTracks({std::make_shared<ZVTrack>()});
        auto ownLabel = std::make_shared<ZVLabel>();
        ownLabel->setName(label);
        known->setLabel(ownLabel);
        download->track()->setReleaseInfo(known);
        // The label is set on the track as well as on the release, so the result does not depend
        // on which of the two a name is taken from.
        download->track()->setLabel(ownLabel);
    }

    // Downloads of the first count sample tracks, each of release "R" on label "L".
    QList<ZVDownloadPtr> namedDownloads(int count) const
    {
        // mid() returns fewer entries when the list is shorter, so callers check the size of what
        // they get.
        const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, count));
        for (const ZVDownloadPtr &download : downloads)
            name(download, QStringLiteral("R"), QStringLiteral("L"));
        return downloads;
    }

    // The store's download status check answers that an account is needed, count times (-1:
    // every time).
    static void needAccount(int count = -1)
    {
        // The switch changes the answer of the status check, which comes before the file is asked
        // for. The download therefore stops at the account question with no transfer begun.
        SampleStoreSwitch sw;
        sw.path = QStringLiteral("/en-US/xml/user/downloads/checkStatus");
        sw.count = count;
        SampleStoreSwitch::Message message;
        message.name = QStringLiteral("registrationAlertForm");
        sw.message = message;
        ASSERT_TRUE(downloadStore().addSwitch(sw));
    }

    // The path holds the download's identifier, not the track's, so two purchases of one track can
    // get different answers. With the default count of 1 the changed answer is used up by a single
    // request.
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
    // Shared by all downloaders of a test. As a member it outlives the downloaders made inside the
    // test, which hold a plain pointer to it.
    RecordingEngineDelegate delegate;
};

// Each case downloads into a numbered folder of its own, so the listing below it must show exactly
// one file, at the expected place and with no temporary file beside it.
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
        const char *fileTemplate = "{track_id} {release_name}";
    };
    // Set once for all the advanced cases: label, then track identifier. That is where the "L/T"
    // at the start of their expected paths comes from.
    defaults().setString(QStringLiteral("{release_label}/{track_id}"),
                         ZVDownloadFileNamer::kFolderTemplateKey);
    // The first case gives {1, 0, 7}: release, then label, and 7 adds no level. In the advanced
    // cases only the extension is taken from the suggestion, and "mp3;rm -rf" is not accepted as
    // one, so that name ends without any. Where nothing usable is left of a name, the file is
    // called "download-" and the identifier.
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
        // Names of dots and blanks make neither a hidden file nor "." or "..".
        {"a name of two dots and a blank",
         {},
         true,
         QStringLiteral(".. "),
         QStringLiteral("L"),
         QStringLiteral("x.mp3"),
         QStringLiteral("L/T/download-#.mp3"),
         "{release_name}"},
        {"a name of three dots and a blank",
         {},
         true,
         QStringLiteral("... "),
         QStringLiteral("L"),
         QStringLiteral("x.mp3"),
         QStringLiteral("L/T/download-#.mp3"),
         "{release_name}"},
        {"a name of dots before a word",
         {},
         true,
         QStringLiteral(". .Intro"),
         QStringLiteral("L"),
         QStringLiteral("x.mp3"),
         QStringLiteral("L/T/Intro.mp3"),
         "{release_name}"},
    };
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, int(std::size(cases))));
    ASSERT_EQ(downloads.size(), qsizetype(std::size(cases)));
    // Asked once for the whole test, since it depends on the file system of the scratch folder.
    // Where attributes are refused the other checks still run.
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
        defaults().setString(QString::fromLatin1(c.fileTemplate),
                             ZVDownloadFileNamer::kFileNameTemplateKey);
        name(download, c.release, c.label);
        switchFile(download, {{"fileName", c.fileName}});

        // A new downloader for each case, made after that case's settings and its switch are in
        // place.
        ZVDownloader downloader(&delegate);
        downloader.download(download);
        ZV_WAIT_UNTIL(isOver(download));
        ASSERT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
        QString expected = c.expected;
        expected.replace(QLatin1Char('#'), QString::number(download->identifier()));
        // A capital T stands for the track's identifier: with track 5, "L/T/T R" becomes "L/5/5
        // R". No expected path may therefore have another capital T in it.
        expected.replace(QStringLiteral("T"), QString::number(download->track()->identifier()));
        EXPECT_EQ(filesBelow(base), QStringList{expected});
        EXPECT_EQ(download->localFile(), QDir(base).filePath(expected));
        // The hash is taken from the file on disk and compared with that of the body the store
        // sends, so a file of the right size with wrong bytes is caught.
        EXPECT_EQ(sha256sum(download->localFile()), sha256(storeBody(download)));
        EXPECT_FALSE(download->progress());
        if (attributes) {
            // The attribute must hold the address without its query. The query is first shown to
            // be non-empty, as the comparison would otherwise prove nothing.
            const QUrl url(download->url());
            EXPECT_FALSE(url.query().isEmpty()); // the token is there, and must not be kept
            EXPECT_EQ(originAttribute(download->localFile()),
                      url.adjusted(QUrl::RemoveQuery).toString(QUrl::FullyEncoded));
        }
    }
    // The delegate has seen all the cases, so its list of ended downloads must match the whole
    // table.
    EXPECT_EQ(delegate.ended.size(), qsizetype(std::size(cases)));
    EXPECT_TRUE(delegate.failed.isEmpty());
}

TEST_F(DownloaderTest, BadTransfersEndInErrorAndLeaveNoFile)
{
    // The store states this size for each purchase, and it is the figure quoted in the expected
    // messages about too many bytes.
    constexpr qint64 kSize = 200000;
    struct Case
    {
        const char *what;
        QJsonObject fields;
        bool fullDisk;
        const char *message = ""; // what the status says, in part
    };
    // Three times the size makes 600000 characters, the length named in the message for the body
    // that announces its own.
    const QString endless(3 * kSize, QLatin1Char('x'));
    // Each row breaks the transfer in a different way, and the text names the check that should
    // notice it. The cut at 40 % stops after 80000 of 200000 bytes. "Please log in" is 13 bytes
    // long and has the file's type, so its announced length is what gives it away.
    const Case cases[] = {
        {"not found", {{"status", 404}}, false},
        {"server error", {{"status", 500}}, false},
        {"cut at 40 %", {{"cutAfter", kSize * 4 / 10}}, false},
        {"no length and cut: short of the store's file size",
         {{"noLength", true}, {"cutAfter", 1000}},
         false,
         "incomplete"},
        {"a longer length announced than sent", {{"announceLength", kSize + 1000}}, false,
         "announced"},
        {"a full disk", {}, true, "File too large"}, // the system's reason for EFBIG
        // Past the store's size, without a length or with one of its own: stopped at once.
        {"a body past the store's size until the connection closes",
         {{"noLength", true}, {"body", endless}},
         false,
         "more than the 200000 bytes"},
        {"a body past the store's size with its own length", {{"body", endless}}, false,
         "announced 600000 bytes"},
        // An error page answered as the file, with a length of its own.
        {"a page", {{"body", "<html>Please log in</html>"}, {"contentType", "text/html"}}, false,
         "a page (text/html)"},
        {"a short answer of the file's type", {{"body", "Please log in"}}, false, "announced 13"},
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
            // The old limit is kept so that it can be put back. The signal is ignored above
            // because its default action would end the test program before the write could return
            // an error.
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            // 65536 bytes is less than the 200000 of the file, so the failure comes in the middle
            // of the transfer. Only the soft limit is lowered; a process may raise that again up
            // to its hard limit without special rights.
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        downloader.download(download);
        // The result is stored and not asserted here, because a failed assertion would leave the
        // test with the limit still lowered for everything that runs later.
        const bool over = waitUntil([&] { return isOver(download); });
        if (c.fullDisk)
            setrlimit(RLIMIT_FSIZE, &saved);
        ASSERT_TRUE(over);
        EXPECT_EQ(download->status(), ZVDownloader::Failed);
        EXPECT_FALSE(download->message().isEmpty());
        EXPECT_TRUE(download->message().contains(QLatin1String(c.message)))
            << download->message().toStdString();
        // Holds for the body of 600000 bytes too: what exceeds the stated size must not be added
        // to the count.
        EXPECT_LE(download->bytesReceived(), quint64(kSize));
        // Neither the final name nor a temporary file may remain after a failure.
        EXPECT_EQ(filesBelow(base), QStringList());
        ASSERT_TRUE(delegate.failed.contains(download));

        // A retry starts the file over and gets it whole.
        downloadStore().clearSwitches();
        // The same download object goes through the same downloader again, so whatever the failed
        // attempt left in either of them would show here.
        downloader.download(download);
        ZV_WAIT_UNTIL(isOver(download));
        ASSERT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
        EXPECT_EQ(QFileInfo(download->localFile()).size(), kSize);
        // The count must begin again from zero. After the cut at 80000 bytes, a count carried over
        // would read 280000.
        EXPECT_EQ(download->bytesReceived(), quint64(kSize));
        EXPECT_EQ(sha256sum(download->localFile()), sha256(storeBody(download)));
        EXPECT_EQ(filesBelow(base).size(), 1);
    }
}

TEST_F(DownloaderTest, ExistingNamesAreNeverReplaced)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 2));
    ASSERT_EQ(downloads.size(), 2);
    // With no folder levels the files land directly in the download folder, next to the ones the
    // test puts there.
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    // A failed ASSERT inside this lambda ends the lambda and not the test, so the test goes on and
    // later checks report the missing file.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The final name is taken: Error at once, before a byte is written.
    put(QStringLiteral("taken.mp3"), "mine");
    switchFile(downloads.at(0), {{"fileName", "taken.mp3"}});
    // One downloader serves both halves, which also shows that the failure of the first download
    // does not hold up the second.
    ZVDownloader downloader(&delegate);
    downloader.download(downloads.at(0));
    ZV_WAIT_UNTIL(isOver(downloads.at(0)));
    EXPECT_EQ(downloads.at(0)->status(), ZVDownloader::Failed);
    EXPECT_EQ(filesBelow(folder), QStringList{QStringLiteral("taken.mp3")});

    // Another transfer's temporary name is taken: another temporary name is used, and the
    // file still gets its own name.
    put(QStringLiteral("busy.mp3.part"), "theirs");
    switchFile(downloads.at(1), {{"fileName", "busy.mp3"}});
    downloader.download(downloads.at(1));
    ZV_WAIT_UNTIL(isOver(downloads.at(1)));
    EXPECT_EQ(downloads.at(1)->status(), ZVDownloader::Done)
        << downloads.at(1)->message().toStdString();
    EXPECT_EQ(filesBelow(folder),
              (QStringList{QStringLiteral("busy.mp3"), QStringLiteral("busy.mp3.part"),
                           QStringLiteral("taken.mp3")}));
    // The listing shows names alone, so the content is read as well: a replaced file would still
    // be listed as taken.mp3.
    QFile mine(QDir(folder).filePath(QStringLiteral("taken.mp3")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
}

TEST_F(DownloaderTest, AnAnswerWithoutALengthShowsItsProgressAgainstTheStoresSize)
{
    constexpr qint64 kSize = 200000;
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 1), kSize);
    ASSERT_EQ(downloads.size(), 1);
    // Pieces of 20000 bytes with a pause between them spread 200000 bytes over ten steps, so there
    // is progress to report before the end.
    switchFile(downloads.first(), {{"noLength", true}, {"slowChunk", 20000}, {"slowPause", 0.01}});
    ZVDownloader downloader(&delegate);
    downloader.download(downloads.first());
    ZV_WAIT_UNTIL(isOver(downloads.first()));
    ASSERT_EQ(downloads.first()->status(), ZVDownloader::Done)
        << downloads.first()->message().toStdString();
    // Without this check the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(delegate.bars.isEmpty());
    for (const ZVDownload::Progress &bar : std::as_const(delegate.bars)) {
        EXPECT_FALSE(bar.indeterminate);
        EXPECT_EQ(bar.maximum, double(kSize));
    }
}

TEST_F(DownloaderTest, AKilledTransfersFileGoesAtTheNextStartAndTheRetryKeepsItsName)
{
    // At 8192 bytes every 0.05 seconds the file takes 49 pieces and over two seconds, which leaves
    // time to kill the process before it is complete.
    constexpr qint64 kSize = 400000;
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 1), kSize);
    ASSERT_EQ(downloads.size(), 1);
    const ZVDownloadPtr download = downloads.first();
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    switchFile(download,
               {{"fileName", "Killed.mp3"}, {"slowChunk", 8192}, {"slowPause", 0.05}});
    // A user's file named like ours, which nothing may remove.
    QFile mine(QDir(folder).filePath(QStringLiteral("mine.mp3.part")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    // A child process transfers the file the engine's way and is killed in the middle. It
    // keeps its journal in a data folder of its own, as another run would.
    QTemporaryDir data;
    // The child gets a copy of this process's environment with the data folder alone replaced, so
    // its journal can be found afterwards without touching the one of the test program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/downloads_kill_probe"),
                {downloadStore().url(QStringLiteral("/downloads/file/%1")
                                         .arg(download->identifier()))
                     .toString(),
                 folder + QLatin1Char('/'), QString::number(kSize)});
    ASSERT_TRUE(probe.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(waitUntil([&] {
        // Output can arrive in parts, so it is collected until a whole line is there. The wait
        // also stops when the probe ends, so that an early exit shows its error output instead of
        // a time-out.
        said += probe.readAllStandardOutput();
        return said.contains('\n') || probe.state() == QProcess::NotRunning;
    })) << probe.readAllStandardError().toStdString();
    ASSERT_TRUE(said.startsWith("part=")) << said.toStdString();
    // On Unix this sends SIGKILL, which cannot be caught, so the probe has no chance to remove its
    // file or clear its journal.
    probe.kill();
    ASSERT_TRUE(probe.waitForFinished());
    // The line is "part=" and a path: five characters are skipped and the line end is trimmed.
    const QString part = QFile::decodeName(said.mid(5).trimmed());
    EXPECT_EQ(part, QDir(folder).filePath(QStringLiteral("Killed.mp3.part")));
    // Some bytes must already be there, otherwise the probe would have been killed before the
    // transfer and not during it.
    EXPECT_GT(QFileInfo(part).size(), 0);

    // Downloaded again while the leftover is there: the file gets its own name.
    downloadStore().clearSwitches();
    // The slow answer was cleared just before, so this download runs at full speed under the same
    // suggested name.
    switchFile(download, {{"fileName", "Killed.mp3"}});
    ZVDownloader downloader(&delegate);
    downloader.download(download);
    ZV_WAIT_UNTIL(isOver(download));
    ASSERT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
    EXPECT_EQ(download->localFile(), QDir(folder).filePath(QStringLiteral("Killed.mp3")));
    EXPECT_EQ(QFileInfo(download->localFile()).size(), kSize);

    // The next start removes the killed run's file, and nothing else.
    ZVPartialFiles nextStart(data.filePath(QStringLiteral("Zarvel/PartialDownloads.json")));
    // The leftover is known from the journal and not from its name. That is why mine.mp3.part,
    // which has the same ending but was not recorded, stays.
    EXPECT_EQ(nextStart.removeLeftovers(), QStringList{part});
    EXPECT_EQ(filesBelow(folder),
              (QStringList{QStringLiteral("Killed.mp3"), QStringLiteral("mine.mp3.part")}));
    // A new object on the same journal finds nothing more, so the entry has been taken out of the
    // file and not just out of memory.
    EXPECT_EQ(ZVPartialFiles(nextStart.journalPath()).removeLeftovers(), QStringList());
}

TEST(PartialFilesTest, OnlyTheFilesRecordedAreRemovedWhereTheyAreStillThem)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("journal.json"));
    // Writes a small file and returns its full path. The file is closed when the lambda returns,
    // so its bytes are on disk before anything is recorded.
    auto create = [&](const QString &name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        return path;
    };
    {
        // A run records three files and dies without forgetting them.
        ZVPartialFiles run(journal);
        // Each file is open while it is added, because the journal takes the open handle along
        // with the path. This lets a later run tell the recorded file from another one of the same
        // name.
        for (const char *name : {"a.mp3.part", "b.mp3.part", "c.mp3.part"}) {
            QFile file(create(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            run.add(file.fileName(), file.handle());
        }
        run.remove(dir.filePath(QStringLiteral("c.mp3.part"))); // renamed, say
    }
    // Since then: b was moved away and another file put in its place.
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("b.mp3.part")),
                              dir.filePath(QStringLiteral("b-moved"))));
    // The old file still exists as b-moved and keeps its inode, so the new b.mp3.part is sure to
    // have a different one and must not be taken for the recorded file.
    create(QStringLiteral("b.mp3.part"));

    // A second object on the same journal plays the next run. Of the three names, a.mp3.part alone
    // is both still recorded and still the same file.
    ZVPartialFiles next(journal);
    EXPECT_EQ(next.removeLeftovers(), QStringList{dir.filePath(QStringLiteral("a.mp3.part"))});
    for (const char *kept : {"b.mp3.part", "b-moved", "c.mp3.part"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromLatin1(kept)))) << kept;
    // The entry for b.mp3.part is dropped along with the others, although its file was kept.
    EXPECT_EQ(ZVPartialFiles(journal).removeLeftovers(), QStringList());
}

// On a full disk the journal keeps the entries it had and the bottom bar says why; so does the
// music library's playlist, never left with half an entry.
TEST(PartialFilesTest, AFullDiskKeepsTheJournalAndTheLibraryPlaylistWhole)
{
    // Must exist before the failure happens, since its label is where the message is looked for.
    TestAppController app;
    zv::test::FullDisk disk;
    const QString journal = disk.filePath(QStringLiteral("PartialDownloads.json"));
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    ZVPartialFiles files(journal);
    QFile part(disk.filePath(QStringLiteral("a.mp3.part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    files.add(part.fileName(), part.handle());
    // This copy is the state that must survive. It is checked to contain the first entry, so that
    // the later comparison is not between two empty files.
    const QByteArray before = readAll(journal);
    ASSERT_TRUE(before.contains("a.mp3.part"));

    const QString playlist = zv::MusicLibraryPlaylists::playlistPath(QStringLiteral("Full"));
    // The playlist is in a folder of its own, so it needs a second small disk, placed there before
    // the first entry is written.
    zv::test::FullDisk playlists(QFileInfo(playlist).path());
    ASSERT_TRUE(zv::MusicLibraryPlaylists::addFileToPlaylist(QStringLiteral("/m/a.mp3"),
                                                             QStringLiteral("Full")));
    const QByteArray listed = readAll(playlist);
    ASSERT_EQ(listed, QByteArray("#EXTM3U\n/m/a.mp3\n"));

    // Filled only now: both files had to be written once with room to spare, so that there is
    // something to lose.
    disk.fill();
    playlists.fill();
    // The second path needs no file behind it. Adding the entry forces the journal to be written
    // again, and that write has no room.
    files.add(part.fileName() + QStringLiteral("-2"), part.handle());
    EXPECT_EQ(readAll(journal), before);
    // The message may appear later than the call that caused it, so the event loop is turned until
    // the label has text.
    ZV_WAIT_UNTIL(!app.label.text().isEmpty());
    // Both sides are compared in lower case, so the check does not depend on how the label sets
    // its capitals.
    EXPECT_EQ(app.label.text().toLower(),
              QStringLiteral("error: could not save the list of temporary download files: %1")
                  .arg(reason.toLower()));

    zv::Error error;
    EXPECT_FALSE(zv::MusicLibraryPlaylists::addFileToPlaylist(QStringLiteral("/m/b.mp3"),
                                                              QStringLiteral("Full"), &error));
    EXPECT_TRUE(error.localizedDescription().contains(reason))
        << error.localizedDescription().toStdString();
    // A writer that cut the file short before writing would leave it empty or partial here.
    EXPECT_EQ(readAll(playlist), listed);
}

// Downloads that end together add to the day's playlist from several workers at once: every
// file is listed, none lost to another's rewrite of the playlist.
TEST(PartialFilesTest, FilesAddedToOnePlaylistAtOnceAreAllListed)
{
    const QString name = QStringLiteral("Together");
    // A playlist left by an earlier run would bring its own lines and spoil the comparison.
    QFile::remove(zv::MusicLibraryPlaylists::playlistPath(name));
    constexpr int kFiles = 24;
    // The queue is as wide as the number of files, so all 24 additions may run at the same moment.
    zv::OperationQueue queue(kFiles, QStringLiteral("playlist-test"));
    // Atomic because several workers may count a failure at once. It is captured by reference,
    // which is sound because the test waits for the queue before leaving the scope.
    std::atomic<int> failures = 0;
    for (int i = 0; i < kFiles; ++i)
        queue.addOperation([i, name, &failures] {
            if (!zv::MusicLibraryPlaylists::addFileToPlaylist(
                    QStringLiteral("/m/%1.mp3").arg(i), name))
                ++failures;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(failures, 0);
    QStringList lines = QString::fromUtf8(readAll(zv::MusicLibraryPlaylists::playlistPath(name)))
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The header must stand once, on the first line. It is taken off here, so a second one further
    // down would show up as an unexpected entry.
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("#EXTM3U"));
    QStringList expected;
    for (int i = 0; i < kFiles; ++i)
        expected.append(QStringLiteral("/m/%1.mp3").arg(i));
    // The order in which the workers finish is not fixed, so both lists are sorted before they are
    // compared. Both sort as text, which puts 10.mp3 before 2.mp3 on either side.
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(),
              expected.join(QLatin1Char(' ')).toStdString());
}

// A journal is read as it was written: an entry whose device or inode is no whole number a
// file can have is left out, never turned into one.
TEST(PartialFilesTest, EntriesWithNumbersNoFileHasAreLeftOut)
{
    // Beside the sound entry there is a negative inode, a device with a fraction, an inode of 1e30
    // that no 64-bit number can hold, numbers given as text, a missing device and an empty path.
    // Each is faulty in one way, so a check that is dropped lets its own entry through.
    const QByteArray journal = R"([
        {"path": "/d/ok.mp3.part", "device": 65024, "inode": 5660916},
        {"path": "/d/negative.part", "device": 65024, "inode": -660916},
        {"path": "/d/fraction.part", "device": 6500.524, "inode": 7},
        {"path": "/d/huge.part", "device": 1, "inode": 1e30},
        {"path": "/d/text.part", "device": "1", "inode": "2"},
        {"path": "/d/nodevice.part", "inode": 9},
        {"path": "", "device": 1, "inode": 2}
    ])";
    // Faulty entries are skipped one at a time; they do not make the whole journal unreadable, or
    // the first entry would be lost as well.
    const QList<ZVPartialFiles::Entry> entries = ZVPartialFiles::readJournal(journal);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].path, QStringLiteral("/d/ok.mp3.part"));
    EXPECT_EQ(entries[0].device, 65024u);
    EXPECT_EQ(entries[0].inode, 5660916u);
}

TEST_F(DownloaderTest, ADripEndsAtTheTransfersDeadline)
{
    // One byte every two seconds keeps inside the idle time-out for ever.
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 1), 1000);
    ASSERT_EQ(downloads.size(), 1);
    // At this pace the 1000 bytes would need over half an hour, so it is the deadline that ends
    // the transfer.
    switchFile(downloads.first(), {{"slowChunk", 1}, {"slowPause", 2}});
    QObject receiver;
    std::optional<zv::Error> failure;
    ZVURLDownload::Events events;
    events.didFail = [&](const zv::Error &error, bool) { failure = error; };
    // An unexpected finish also fills the variable, with an empty error. The wait then ends at
    // once and the check of the code fails, instead of the test running into its time-out.
    events.didFinish = [&](const QString &) { failure = zv::Error(); };
    // The transfer is built by hand and not by a downloader, because the test has to give it a
    // deadline far shorter than the one its size would earn.
    auto transfer = std::make_shared<ZVURLDownload>(
        downloads.first(),
        zv::HttpRequest(downloadStore().url(
            QStringLiteral("/downloads/file/%1").arg(downloads.first()->identifier()))),
        folder + QLatin1Char('/'), std::nullopt, QString(), 1000, &receiver, events);
    // Set before the transfer is queued, since a worker may start it as soon as it is added.
    transfer->setDeadline(std::chrono::milliseconds(300));
    ZVDownloader::downloadsQueue().addOperation(transfer);
    ZV_WAIT_UNTIL(failure.has_value());
    EXPECT_EQ(failure->code(), zv::URLError::TimedOut);
    EXPECT_EQ(filesBelow(folder), QStringList());

    // The deadline a file's size gives: a minute and the file at 8 KiB a second.
    using std::chrono::milliseconds;
    // A size of 0 gives 0, without the minute. 8192 bytes give 60 + 1 seconds, and 8 MiB at 8 KiB
    // a second give 60 + 1024 seconds.
    EXPECT_EQ(ZVURLDownload::deadlineFor(0), milliseconds(0));
    EXPECT_EQ(ZVURLDownload::deadlineFor(8192), milliseconds(61000));
    EXPECT_EQ(ZVURLDownload::deadlineFor(8 * 1024 * 1024), milliseconds(60000 + 1024000));
}

TEST_F(DownloaderTest, AFolderThatCannotBeMadeSaysWhy)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 1));
    ASSERT_EQ(downloads.size(), 1);
    // The download folder lies below a file.
    QFile file(QDir(folder).filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path that leads through a plain file fails with ENOTDIR for every user. Unlike a missing
    // permission it stops the superuser too, so this test needs no skip.
    defaults().setString(QDir(folder).filePath(QStringLiteral("a-file/music")),
                         ZVDownloader::kDownloadLocationKey);
    ZVDownloader downloader(&delegate);
    downloader.download(downloads.first());
    ZV_WAIT_UNTIL(isOver(downloads.first()));
    EXPECT_EQ(downloads.first()->status(), ZVDownloader::Failed);
    // The message names the folder from the settings and not the release or label level below it,
    // because the setting is what the user can change.
    EXPECT_EQ(
        downloads.first()->message().toStdString(),
        unwritableFolderMessage(QDir(folder).filePath(QStringLiteral("a-file/music")), ENOTDIR));
    EXPECT_EQ(delegate.failed, QList<ZVDownloadPtr>{downloads.first()});
}

// The folder levels are made on a worker, never on the main thread: when they can be made the
// file lands in them, and when they cannot the download fails with the folder and the reason,
// as before.
TEST_F(DownloaderTest, FoldersAreMadeOffTheMainThread)
{
    const QString locked = QDir(folder).filePath(QStringLiteral("locked"));
    // Made before the downloads start and kept for the whole test; its destructor opens the folder
    // again however the test ends.
    const ReadOnlyFolder readOnly(locked);
    // Switches the counting off when the test ends, also when an assertion leaves early, so that
    // later tests are not counted.
    const auto restore = qScopeGuard([] {
        std::lock_guard lock(gMadeMutex);
        gMadeBelow.clear();
    });
    struct Case
    {
        const char *location; // below the scratch folder
        bool made;
    };
    const Case cases[] = {{"fresh", true}, {"locked", false}};
    const QList<ZVDownloadPtr> downloads = namedDownloads(2);
    ASSERT_EQ(downloads.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Case &c = cases[i];
        if (!c.made && !readOnly.stopsWrites())
            continue; // neither a mount nor a mode stops the superuser here
        SCOPED_TRACE(c.location);
        const QString base = QDir(folder).filePath(QString::fromLatin1(c.location));
        defaults().setString(base, ZVDownloader::kDownloadLocationKey);
        {
            // The folder and the counters are set together under the lock and before the
            // downloader exists, so no folder of this case is missed and none of the previous case
            // is counted.
            std::lock_guard lock(gMadeMutex);
            gMadeBelow = base;
            gFoldersMade = gFoldersMadeOnMainThread = 0;
        }
        ZVDownloader downloader(&delegate);
        downloader.download(downloads[i]);
        ZV_WAIT_UNTIL(isOver(downloads[i]));
        {
            std::lock_guard lock(gMadeMutex);
            // At least one call must have been seen, otherwise a count of zero on the main thread
            // would say nothing. The locked case passes this too, because its attempt is counted
            // before it fails.
            EXPECT_GE(gFoldersMade, 1);
            EXPECT_EQ(gFoldersMadeOnMainThread, 0);
        }
        if (c.made) {
            EXPECT_EQ(downloads[i]->status(), ZVDownloader::Done);
            // "R/L" follows from the names given by namedDownloads() and the release and label
            // levels set in SetUp().
            EXPECT_TRUE(ZVDownloadPath::isInside(downloads[i]->localFile(),
                                                 QDir(base).filePath(QStringLiteral("R/L"))));
        } else {
            EXPECT_EQ(downloads[i]->status(), ZVDownloader::Failed);
            // The locked folder exists, so it is a level below it that cannot be made; the message
            // still names the download folder itself.
            EXPECT_EQ(downloads[i]->message().toStdString(),
                      unwritableFolderMessage(base, readOnly.failure()));
            EXPECT_TRUE(delegate.failed.contains(downloads[i]));
        }
    }
}

// A download folder that is there but cannot be written: the message names the folder, the
// system's reason and what to do.
TEST_F(DownloaderTest, AFolderThatCannotBeWrittenSaysWhichAndWhatToDo)
{
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 1));
    ASSERT_EQ(downloads.size(), 1);
    // Without folder levels there is no folder to make, so the failure comes from creating the
    // file. That is a different step from the one in the test above, and it must give the same
    // message.
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    const QString locked = QDir(folder).filePath(QStringLiteral("locked"));
    const ReadOnlyFolder readOnly(locked);
    // Decided after the folder is prepared, because only then is it known whether the mount
    // worked.
    if (!readOnly.stopsWrites())
        GTEST_SKIP() << "neither a mount nor a mode stops the superuser here";
    defaults().setString(locked, ZVDownloader::kDownloadLocationKey);
    ZVDownloader downloader(&delegate);
    downloader.download(downloads.first());
    ZV_WAIT_UNTIL(isOver(downloads.first()));
    EXPECT_EQ(downloads.first()->status(), ZVDownloader::Failed);
    EXPECT_EQ(downloads.first()->message().toStdString(),
              unwritableFolderMessage(locked, readOnly.failure()));
}

// The temporary suffix never ends a final name: not the server's, not the template's.
TEST_F(DownloaderTest, TheTemporarySuffixNeverEndsAFinalName)
{
    struct Case
    {
        const char *suggestion;
        bool advanced;
        const char *expected;
    };
    // The suffix is taken off repeatedly and in any letter case: "x.PART.part" loses both and
    // becomes "x". With ".part" nothing is left, so the name falls back to "download-" and the
    // identifier.
    const Case cases[] = {
        {"x.mp3.part", false, "x.mp3"},
        {"x.PART.part", false, "x"},
        {".part", false, "download-#"},
        {"x", true, "Mix"}, // the template gives "Mix.part"
    };
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    defaults().setString(QString(), ZVDownloadFileNamer::kFolderTemplateKey);
    defaults().setString(QStringLiteral("{release_name}"),
                         ZVDownloadFileNamer::kFileNameTemplateKey);
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, int(std::size(cases))));
    ASSERT_EQ(downloads.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.suggestion);
        const ZVDownloadPtr download = downloads.at(qsizetype(i));
        const QString base = QDir(folder).filePath(QString::number(i));
        defaults().setString(base, ZVDownloader::kDownloadLocationKey);
        defaults().setBool(c.advanced, ZVDownloader::kUseAdvancedNamingKey);
        // All four downloads get the release name "Mix.part", but it reaches a file name only in
        // the case with advanced naming, where the template is the release name.
        name(download, QStringLiteral("Mix.part"), QStringLiteral("L"));
        switchFile(download, {{"fileName", QString::fromLatin1(c.suggestion)}});
        ZVDownloader downloader(&delegate);
        downloader.download(download);
        ZV_WAIT_UNTIL(isOver(download));
        ASSERT_EQ(download->status(), ZVDownloader::Done) << download->message().toStdString();
        // Here "#" alone is replaced; these expected names have no place for a track identifier.
        const QString expected
            = QString::fromLatin1(c.expected)
                  .replace(QLatin1Char('#'), QString::number(download->identifier()));
        EXPECT_EQ(filesBelow(base), QStringList{expected});
    }
}

TEST_F(DownloaderTest, SchedulingKeepsToTheLimit)
{
    // The same five tracks are bought twice, which gives ten separate downloads with their own
    // identifiers.
    const QList<ZVDownloadPtr> downloads = buy(tracks.mid(0, 5) + tracks.mid(0, 5));
    ASSERT_EQ(downloads.size(), 10);
    // Lower than the fixture's 4 and far below ten, so most of the downloads have to wait.
    defaults().setInteger(3, ZVDownloader::kMaxConcurrentDownloadsKey);
    // Distinct names, so that the same track bought twice does not collide.
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    for (const ZVDownloadPtr &download : downloads)
        switchFile(download, {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())},
                              {"slowChunk", 20000},
                              {"slowPause", 0.01}});
    // The requests made by buying are forgotten, so the count further down covers the downloads
    // alone.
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
    // The upper bound is the limit. The lower bound shows that transfers did overlap, as a
    // downloader working one by one would also stay under 3.
    EXPECT_LE(delegate.mostBusy, 3);
    EXPECT_GE(delegate.mostBusy, 2);
    EXPECT_FALSE(downloader.isDownloading());
    // Tracks of the store's lists come with their releases incomplete: asked once each.
    int releaseRequests = 0;
    for (const RecordedRequest &request : downloadStore().requests())
        releaseRequests += request.path.contains(QLatin1String("/catalog/releases/detail"));
    // Ten and not five: two downloads of the same track each ask for the release.
    EXPECT_EQ(releaseRequests, 10);

    // With the limit at 0 nothing starts until it is raised.
    const QList<ZVDownloadPtr> more = buy(tracks.mid(0, 2));
    defaults().setInteger(0, ZVDownloader::kMaxConcurrentDownloadsKey);
    for (const ZVDownloadPtr &download : more) {
        name(download, QStringLiteral("R"), QStringLiteral("L"));
        switchFile(download, {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())}});
        downloader.download(download);
    }
    // There is no event to wait for when nothing should happen, so the loop is given a short time
    // in which a wrong start would show.
    spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(more.at(0)->status(), ZVDownloader::Pending);
    EXPECT_EQ(more.at(1)->status(), ZVDownloader::Pending);
    downloadStore().clearRequests();
    defaults().setInteger(2, ZVDownloader::kMaxConcurrentDownloadsKey);
    // Called after the new limit is stored, so that the waiting downloads are looked at again
    // under the limit of 2.
    downloader.processPending();
    ZV_WAIT_UNTIL(isOver(more.at(0)) && isOver(more.at(1)));
    EXPECT_EQ(more.at(1)->status(), ZVDownloader::Done);
    // A release known in full is not asked for.
    for (const RecordedRequest &request : downloadStore().requests())
        EXPECT_FALSE(request.path.contains(QLatin1String("/catalog/releases/detail")));
}

TEST_F(DownloaderTest, LogInFailuresAskForThePasswordOnce)
{
    const QList<ZVDownloadPtr> downloads = namedDownloads(3);
    ASSERT_EQ(downloads.size(), 3);
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    for (const ZVDownloadPtr &download : downloads)
        switchFile(download, {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())}});
    // The prompt driver refers to this list, so the answers assigned further down are the ones it
    // takes, one for each prompt.
    QStringList answers;
    LoginPromptDriver driver([&](QDialog *prompt) {
        // Let other failures arrive while the prompt is open.
        spinEventLoop(std::chrono::milliseconds(300));
        // A prompt without an answer left is cancelled. Left open it would block the test;
        // cancelled, it leaves the downloads unfinished and the checks report it.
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
    // Two separate downloaders are used because the prompt is shared beyond a single one; both
    // meet the account question before either has an answer.
    ZVDownloader first(&delegate);
    ZVDownloader second(&other);
    first.download(downloads.at(0));
    second.download(downloads.at(1));
    ZV_WAIT_UNTIL(isOver(downloads.at(0)) && isOver(downloads.at(1)));
    EXPECT_EQ(downloads.at(0)->status(), ZVDownloader::Done)
        << downloads.at(0)->message().toStdString();
    EXPECT_EQ(downloads.at(1)->status(), ZVDownloader::Done)
        << downloads.at(1)->message().toStdString();
    // Two failed checks, one from each engine, must lead to one prompt.
    EXPECT_EQ(driver.promptsSeen(), 1);

    // A refused password asks again, as a failed log-in.
    needAccount(1);
    // The status check fails once, but the first password is refused, so two prompts are needed
    // for this one download.
    answers = {QStringLiteral("wrong"), QStringLiteral("secret")};
    first.download(downloads.at(2));
    ZV_WAIT_UNTIL(isOver(downloads.at(2)));
    EXPECT_EQ(downloads.at(2)->status(), ZVDownloader::Done)
        << downloads.at(2)->message().toStdString();
    // The driver counts over the whole test: one prompt from the first half and two from the
    // second.
    EXPECT_EQ(driver.promptsSeen(), 3);
    EXPECT_FALSE(ZVLoginDetailsController::sharedInstance().inProgress());
}

TEST_F(DownloaderTest, ACancelledPromptSendsTheQueueBackToReady)
{
    const QList<ZVDownloadPtr> downloads = namedDownloads(3);
    ASSERT_EQ(downloads.size(), 3);
    // The check keeps asking for an account however often it is repeated, so no download can get
    // through without an answer.
    needAccount();
    // With a limit of 1 the first download meets the prompt while the other two are still waiting.
    // Cancelling has to reach those as well.
    defaults().setInteger(1, ZVDownloader::kMaxConcurrentDownloadsKey);
    LoginPromptDriver driver(clickCancel());
    ZVDownloader downloader(&delegate);
    for (const ZVDownloadPtr &download : downloads)
        downloader.download(download);
    // Waits on both conditions, since an idle downloader alone would not show that the prompt had
    // been there.
    ZV_WAIT_UNTIL(driver.promptsSeen() == 1 && !downloader.isDownloading());
    for (const ZVDownloadPtr &download : downloads)
        EXPECT_EQ(download->status(), ZVDownloader::Ready);
    EXPECT_FALSE(downloader.isDownloading());
    EXPECT_FALSE(downloader.isRunning());
    // Cancelling is the user's choice and not an error, so no failure is reported and the
    // downloads can be started again.
    EXPECT_TRUE(delegate.failed.isEmpty());
    EXPECT_EQ(filesBelow(folder), QStringList());
}

// Downloads that ask for the account while another part's modal prompt is open open no
// prompt of their own: that prompt's answer is tried for them at once (and they go on), and
// when it is cancelled they go back to Ready as after a cancelled prompt of their own.
TEST_F(DownloaderTest, APromptElsewhereAnswersForTheWaitingDownloads)
{
    const QList<ZVDownloadPtr> downloads = namedDownloads(2);
    ASSERT_EQ(downloads.size(), 2);
    defaults().setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    // The cancelled case comes first because it leaves both downloads at Ready, and the second
    // case uses the same two.
    const struct
    {
        const char *name;
        std::function<void(QDialog *)> answer;
        bool answered;
    } cases[] = {{"cancelled", clickCancel(), false},
                 {"answered", typeAndLogIn(QStringLiteral("secret")), true}};
    defaults().setInteger(2, ZVDownloader::kMaxConcurrentDownloadsKey);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cancelled case fetches no file, so its file switches are still waiting and have to
        // go before new ones are added.
        downloadStore().clearSwitches();
        for (const ZVDownloadPtr &download : downloads)
            switchFile(download,
                       {{"fileName", QStringLiteral("%1.mp3").arg(download->identifier())}});
        // The first request finds no session; the other download is queued behind it.
        needAccount(1);
        ZVDownloader downloader(&delegate);
        LoginPromptDriver driver([&](QDialog *prompt) {
            // The driver is named inside its own callback. That works because the callback runs
            // when a prompt opens, which is after the driver has been constructed.
            if (driver.promptsSeen() > 1) {
                clickCancel()(prompt); // a second prompt: the fault
                return;
            }
            // The downloads are started from inside the open prompt, which is what makes that
            // prompt someone else's from their point of view.
            for (const ZVDownloadPtr &download : downloads)
                downloader.download(download);
            // The downloads' requests fail for want of an account while this prompt is open.
            spinEventLoop(std::chrono::milliseconds(500));
            c.answer(prompt);
        });
        // This call opens the modal prompt and returns once it is answered, so the driver's whole
        // callback runs within it.
        const std::optional<QString> password
            = ZVLoginDetailsController::sharedInstance().passwordByPromptingWithMessage(
                QStringLiteral("Elsewhere"), QStringLiteral("A request of its own"), false);
        EXPECT_EQ(password.has_value(), c.answered);
        ZV_WAIT_UNTIL(!downloader.isDownloading());
        // A second prompt might open late, so the loop runs a little longer before the prompts are
        // counted.
        spinEventLoop(std::chrono::milliseconds(300));
        EXPECT_EQ(driver.promptsSeen(), 1);
        for (const ZVDownloadPtr &download : downloads)
            EXPECT_EQ(download->status(), c.answered ? ZVDownloader::Done : ZVDownloader::Ready)
                << download->message().toStdString();
        EXPECT_FALSE(downloader.isRunning());
        EXPECT_TRUE(delegate.failed.isEmpty());
        // The log-in state belongs to the shared controller, so leaving it set would disturb the
        // next case and later tests.
        EXPECT_FALSE(ZVLoginDetailsController::sharedInstance().isLoggingIn());
    }
}

TEST(DownloaderNamesTest, FolderLevelsAreMadeSafe)
{
    struct Case
    {
        QString text;
        QString safe;
    };
    // A folder level: every ":" goes, then one leading "." (so a colon before the dot never
    // leaves a hidden folder), every "/" becomes "-", at most 255 characters. A whole path
    // keeps its "/".
    struct Level
    {
        QString text;
        QString level;
        QString path;
    };
    // The order of the steps shows in ":.x": the colon goes first, which brings the dot to the
    // front, and then the dot goes too. Only one dot is taken, so "..x" becomes ".x". In "a/.b"
    // the second dot stays in both forms, since it does not stand at the start of the text.
    const Level levels[] = {
        {QStringLiteral(".Hidden/Label"), QStringLiteral("Hidden-Label"),
         QStringLiteral("Hidden/Label")},
        {QStringLiteral("Deep: Vol. 1"), QStringLiteral("Deep Vol. 1"), QStringLiteral("Deep Vol. 1")},
        {QStringLiteral("14/12/26"), QStringLiteral("14-12-26"), QStringLiteral("14/12/26")},
        {QStringLiteral(":.x"), QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral(".:x"), QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("..x"), QStringLiteral(".x"), QStringLiteral(".x")},
        {QStringLiteral("a/.b"), QStringLiteral("a-.b"), QStringLiteral("a/.b")},
        {QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x')),
         QString(255, QLatin1Char('x'))},
        {QString(255, QLatin1Char('x')), QString(255, QLatin1Char('x')),
         QString(255, QLatin1Char('x'))},
    };
    for (const Level &c : levels) {
        // Both functions clean the same text, one as a single level and one as a whole path; they
        // differ in what happens to a slash.
        EXPECT_EQ(ZVDownloadFileNamer::makeFileNameStringSafe(c.text), c.level)
            << c.text.toStdString();
        EXPECT_EQ(ZVDownloadFileNamer::makeStringSafe(c.text), c.path) << c.text.toStdString();
    }
    // A file's stem is never hidden, "." or "..".
    const Case stems[] = {
        {QStringLiteral(".. "), QString()},
        {QStringLiteral("... "), QString()},
        {QStringLiteral(". .Intro"), QStringLiteral("Intro")},
        {QStringLiteral(" A.B. "), QStringLiteral("A.B.")},
        {QStringLiteral("\u0001Name\u2028"), QStringLiteral("Name")},
    };
    for (const Case &c : stems)
        EXPECT_EQ(ZVDownloadPath::fileStem(c.text), c.safe) << c.text.toStdString();
    // User name, password, query and fragment are removed, while the port is kept because it is
    // part of where the file came from.
    EXPECT_EQ(ZVURLDownload::publicUrl(QUrl(QStringLiteral("http://u:p@h:8/a/b.mp3?token=x#f"))),
              QStringLiteral("http://h:8/a/b.mp3"));
}

// Dots with white space around them are no name either: trimmed, they would make "." or "..".
TEST(DownloaderNamesTest, DotsWithBlanksAroundThemAreNoName)
{
    // Each text is dots once the white space is trimmed, and a single underscore takes its place,
    // so the level still exists and stays below its parent.
    for (const char *text : {". ", " ..", "... ", "\t.\t"})
        EXPECT_EQ(ZVDownloadPath::cleanComponent(QString::fromLatin1(text)), QStringLiteral("_"))
            << text;
    // A dot followed by a blank and a letter is a usable name and comes back unchanged, which
    // shows that the rule looks at the whole text and not just at its start.
    EXPECT_EQ(ZVDownloadPath::cleanComponent(QStringLiteral(". a")), QStringLiteral(". a"));
    zv::HttpResponse head;
    // With no header the suggestion can come from the last part of the address, here a dot and a
    // blank, and that must count as no suggestion.
    head.url = QUrl(QStringLiteral("http://store.example/download/. "));
    EXPECT_TRUE(ZVDownloadPath::suggestedFileName(head).isEmpty());
    // Now the header offers two dots between blanks and the address is still no help, so neither
    // source gives a name and the result stays empty.
    head.headers.add("Content-Disposition", "attachment; filename=\" .. \"");
    EXPECT_TRUE(ZVDownloadPath::suggestedFileName(head).isEmpty());
}

} // namespace
