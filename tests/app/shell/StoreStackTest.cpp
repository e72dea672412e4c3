/*
 * Exercises the store stack against real SQLite files in the application-support folder: creating,
 * opening, saving, migrating and closing a library, and what happens when its file is damaged,
 * empty, read-only or unreadable. The tests share a fixture that empties the folder, builds stacks
 * on demand and collects the errors they report, either through the fatal handler or through the
 * application's presenter. A typical test prepares a file in an inner scope, lets the stack there
 * close, then opens a second stack on the same path and compares contents, file names and bytes.
 * The two plain tests at the end check how release references are read from an archive, without
 * opening a store.
 */
#include "ZVDataUtils.h"
#include "ZVExtensions.h"
#include "ZVReleaseOfInterestMigrationToV1_1.h"
#include "ZVStoreModel.h"
#include "ZVStoreStack.h"
#include "ShellTestSupport.h"

#include "support/TestSupport.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"

#include "foundation/Archivable.h"
#include "foundation/Folders.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"
#include "objectstore/PersistentStoreCoordinator.h"
#include "objectstore/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;
using Op = Predicate::Operator;

namespace {

// Stand-ins for the store client's catalogue objects, written with the stored keys.
class TestRef : public Archivable
{
public:
    explicit TestRef(qint64 identifier)
        : _identifier(identifier)
    {}
    // Decoding constructor, the counterpart of encodeWithCoder: both must use the same key, or the
    // identifier would not survive a round trip.
    explicit TestRef(KeyedUnarchiver &coder)
        : _identifier(coder.decodeNumberForKey("identifier").toLongLong())
    {}
    QString archiveClassName() const override { return "TestRef"; }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeNumber(_identifier, "identifier");
    }
    qint64 identifier() const { return _identifier; }

private:
    qint64 _identifier;
};

// Stands for the release archived in the "object" value of a ReleaseOfInterest. Label, genre and
// performers are written as nested TestRef objects, because the migration reads their identifiers
// out of the archive.
class TestRelease : public Archivable
{
public:
    TestRelease(qint64 identifier, qint64 label, qint64 genre, QList<qint64> performers)
        : _identifier(identifier)
        , _label(label)
        , _genre(genre)
        , _performers(performers)
    {}
    // Reads back the identifier alone: a decoded release has label 0, genre 0 and no performers,
    // so only identifier() is meaningful on it, and archiving it again would lose the references.
    explicit TestRelease(KeyedUnarchiver &coder)
        : _identifier(coder.decodeNumberForKey("identifier").toLongLong())
    {}
    QString archiveClassName() const override { return "TestRelease"; }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeNumber(_identifier, "identifier");
        coder.encodeString("A release", "name");
        coder.encodeObject(std::make_shared<TestRef>(_label), "label");
        coder.encodeObject(std::make_shared<TestRef>(_genre), "genre");
        // Performers keep the order they were given in, which the archive test relies on when it
        // compares with {4, 5}.
        QList<std::shared_ptr<TestRef>> performers;
        for (qint64 p : _performers)
            performers.append(std::make_shared<TestRef>(p));
        coder.encodeArrayOfObjects(performers, "performers");
    }
    qint64 identifier() const { return _identifier; }

private:
    qint64 _identifier;
    qint64 _label = 0;
    qint64 _genre = 0;
    QList<qint64> _performers;
};

// Every test here works on the same folder and the same store path, so two stacks in one test see
// the same library. A test that wants a clean reopening must destroy the first stack before making
// the second.
class StoreStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registered names must equal what archiveClassName() returns, since that is how a
        // decoded archive finds its class again.
        ArchiveRegistry::registerClass<TestRef>("TestRef");
        ArchiveRegistry::registerClass<TestRelease>("TestRelease");
        folder = zv::applicationSupportFolder();
        ASSERT_FALSE(folder.isEmpty());
        // The folder outlives a single test, so whatever stores, logs, backups or markers the
        // previous one left are removed first; otherwise the file counts below would be wrong.
        // Subfolders are left alone.
        QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files))
            dir.remove(name);
        storePath = dir.filePath("Zarvel.zarveldoc");
        // A stored account would change the results of the account-dependent fetch templates.
        UserDefaults::standard().removeObjectForKey("trackmoorUsername");
        app.errorMessagePresenter = [this](const Error &e) { presented.append(e); };
    }

    // Builds a stack whose fatal errors land in the fixture's list. Nothing is read from disk yet:
    // the store opens with the first call for the coordinator or context, or with
    // openInBackground(). The handler captures the fixture, so the stack must not outlive the
    // test.
    std::unique_ptr<ZVStoreStack> makeStack(ModelBundle bundle = ZVStoreModel::bundle())
    {
        auto stack = std::make_unique<ZVStoreStack>(nullptr, std::move(bundle));
        stack->setFatalErrorHandler([this](const Error &e) { fatal.append(e); });
        return stack;
    }

    // The folder's files, without the write-ahead log and its index that SQLite keeps beside
    // a store while it is open.
    QStringList filesInFolder() const
    {
        // Sorted by name, so a result can be compared directly with a literal list.
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        files.removeIf([](const QString &name) {
            return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
        });
        return files;
    }

    // A store file of 200 crates, damaged after it was closed.
    void makeDamagedStore();

    // Gives an empty array when the file cannot be opened, the same as for an empty file.
    QByteArray fileBytes(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The application, taking the errors presented.
    TestAppController app;
    // Application-support folder, filled in by SetUp and checked there not to be empty.
    QString folder;
    QString storePath;
    // Errors given to the stack's fatal handler: no usable store came up. Errors shown to the user
    // while the program carries on go to the other list.
    QList<Error> fatal;
    QList<Error> presented;
};

TEST_F(StoreStackTest, CreatesTheStoreAndOpensACurrentOneWithoutMovingIt)
{
    {
        // The inner scope destroys the stack, and with it the last hold on the store, so the file
        // listing below sees a closed library.
        auto stack = makeStack();
        ASSERT_TRUE(stack->persistentStoreCoordinator());
        ManagedObjectContext *context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        EXPECT_EQ(context->mergePolicy(), MergePolicy::StoreTrump);
        auto crate = ZVExtensions::managedObjectForEntity(*context, "VirtualCrate");
        crate->setValue("My Crate 1", "name");
        crate->setValue(true, "default");
        EXPECT_TRUE(stack->saveAction());
    }
    // Closed, the store is one file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Zarvel.zarveldoc"});
    // This second stack has to find the crate through the file, as nothing of the first one is
    // left in memory.
    auto stack = makeStack();
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    auto crate = ZVExtensions::fetchFirstUsingTemplate(*context, "defaultVirtualCrate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->valueForKey("name").toString(), "My Crate 1");
    // The store is open here, so the filtered listing is used; a single name also shows that no
    // copy was kept aside for a store that is already current.
    EXPECT_EQ(filesInFolder(), QStringList{"Zarvel.zarveldoc"});
    EXPECT_TRUE(fatal.isEmpty());
}

// Overwrites every page but the first (the schema) with garbage, as a failing disk might, and
// bumps the change counter so that an open connection reads the pages afresh.
static void damageStoreFile(const QString &path)
{
    // Commits go to the write-ahead log first: checkpointed, they are in the file's pages (a
    // store still open stays open, so this reports it in use).
    PersistentStoreCoordinator::consolidateStoreFile(path);
    // The asserts need a function returning void, and a failing one leaves only this function.
    // Callers that must stop too have to check for it, as ASSERT_NO_FATAL_FAILURE does.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 100);
    // SQLite keeps the page size in bytes 16 and 17 of the header, high byte first: 0x10 and 0x00
    // give 16 * 256 = 4096.
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    // With only one page there would be nothing to damage, which is why the tests save 200 crates
    // first.
    ASSERT_GT(bytes.size(), pageSize);
    // Starts at the second page. The pattern repeats every 251 bytes, which does not divide the
    // page size, so neighbouring pages differ. With 4096-byte pages the first byte written is 0xA5
    // ^ (4096 % 251) = 0xA5 ^ 80 = 0xF5.
    for (qsizetype i = pageSize; i < bytes.size(); ++i)
        bytes[i] = char(0xA5 ^ (i % 251));
    // Byte 27 is the low byte of the four-byte change counter at offset 24. Going from 255 to 0
    // without a carry still makes the counter differ, which is all that is needed.
    bytes[27] = char(bytes[27] + 1);
    // Reading moved the position to the end. Going back to the start overwrites the file in place
    // with the same number of bytes, so its length stays the same.
    file.seek(0);
    file.write(bytes);
}

void StoreStackTest::makeDamagedStore()
{
    {
        // The stack must be gone before the file is damaged: an open connection could still write
        // pages or its log afterwards.
        auto stack = makeStack();
        ManagedObjectContext *context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        for (int i = 0; i < 200; ++i)
            ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")
                ->setValue(QStringLiteral("Crate %1").arg(i), "name");
        ASSERT_TRUE(stack->saveAction());
    }
    damageStoreFile(storePath);
}

TEST_F(StoreStackTest, ADamagedStoreIsKeptAsideAtOpenAndANewOneStarted)
{
    // A fatal failure inside the helper returns from the helper only; this wrapper stops the test
    // too, instead of letting it go on with an intact store.
    ASSERT_NO_FATAL_FAILURE(makeDamagedStore());
    // Taken before the stack opens the store, so that the file kept aside can be shown to be the
    // damaged one, byte for byte.
    const QByteArray damaged = fileBytes(storePath);

    auto stack = makeStack();
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_TRUE(fatal.isEmpty());
    const QStringList files = filesInFolder();
    ASSERT_EQ(files.size(), 2);
    // The new store takes over the usual name, so the other of the two files is the damaged one.
    // Its full name is not known beforehand, and sorting may put it first or last.
    const QString aside = files.first() == "Zarvel.zarveldoc" ? files.last() : files.first();
    EXPECT_TRUE(aside.endsWith(".Damaged.zarveldoc"));
    EXPECT_EQ(fileBytes(QDir(folder).filePath(aside)), damaged);
    ASSERT_EQ(presented.size(), 1);
    EXPECT_TRUE(presented.first().localizedDescription().contains(aside));
    // The new store takes saves.
    ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")->setValue("New", "name");
    EXPECT_TRUE(stack->saveAction());
}

TEST_F(StoreStackTest, ADamagedStoreFoundInTheBackgroundIsToldOfOnTheMainThread)
{
    ASSERT_NO_FATAL_FAILURE(makeDamagedStore());
    std::thread::id presentedOn;
    // Replaces the fixture's presenter, so it has to fill the list itself besides noting the
    // thread it runs on.
    app.errorMessagePresenter = [&](const Error &e) {
        presented.append(e);
        presentedOn = std::this_thread::get_id();
    };
    auto stack = makeStack();
    EXPECT_TRUE(presented.isEmpty()) << "the file is read when the store opens";
    stack->openInBackground();
    // Waits for both conditions, so it does not matter whether the error is presented before or
    // after the opening is reported as ended.
    ZV_WAIT_UNTIL(!stack->isOpeningInBackground() && !presented.isEmpty());
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(presentedOn, std::this_thread::get_id());
    EXPECT_TRUE(presented.first().localizedDescription().contains("was damaged"));
    EXPECT_TRUE(stack->managedObjectContext());
}

TEST_F(StoreStackTest, NothingIsSavedOnTopOfAStoreFoundDamagedInUse)
{
    auto stack = makeStack();
    // Without this, each change would be saved by itself and the refused save could happen before
    // the explicit saveAction() whose answer is checked.
    stack->setSavesAfterEachChange(false);
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    for (int i = 0; i < 200; ++i)
        ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")
            ->setValue(QStringLiteral("Crate %1").arg(i), "name");
    ASSERT_TRUE(stack->saveAction());
    // The stack still has the store open here, unlike in makeDamagedStore().
    damageStoreFile(storePath);
    // The snapshot is of the damaged file: the later comparison shows that the refused saves wrote
    // nothing over it, which might have cost data that could still be recovered.
    const QByteArray damaged = fileBytes(storePath);

    ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")->setValue("Late", "name");
    EXPECT_FALSE(stack->saveAction());
    ASSERT_EQ(presented.size(), 1);
    EXPECT_TRUE(presented.first().localizedDescription().contains("no longer saved"));
    EXPECT_TRUE(stack->persistentStoreCoordinator()->isDamaged());
    // A second try is refused without touching the file, and without asking again.
    EXPECT_FALSE(stack->saveAction());
    EXPECT_EQ(presented.size(), 1);
    EXPECT_EQ(fileBytes(storePath), damaged);

    // The next start keeps it aside.
    stack.reset();
    // The new stack presents the second error, for the file it sets aside. Two files remain, that
    // one and the fresh store, and the damage marker is gone, so the following start would not
    // treat the new store as damaged.
    auto next = makeStack();
    ASSERT_TRUE(next->managedObjectContext());
    EXPECT_EQ(presented.size(), 2);
    EXPECT_EQ(filesInFolder().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(ZVStoreStack::damageMarkerPath(storePath)));
}

// The crates' names as the file at path alone holds them, read by SQLite itself from a copy
// of that one file in a folder of its own (as a user's backup of the library would be).
static QStringList crateNamesInCopyOf(const QString &path)
{
    // Only the main file is copied. Rows that are still in the write-ahead log do not come along,
    // so a name in the result proves that it was checkpointed into the file.
    QTemporaryDir copy;
    const QString alone = QDir(copy.path()).filePath("Zarvel.zarveldoc");
    // Failures are returned as a one-element list holding the reason: the caller's comparison then
    // fails and prints it.
    if (!QFile::copy(path, alone))
        return {"(no copy)"};
    SqliteConnection db;
    QStringList names;
    Error error;
    if (!db.open(alone, false, &error)
        || !db.query("SELECT name FROM VirtualCrate ORDER BY name", {},
                     [&](const QVariantList &row) {
                         names.append(row.value(0).toString());
                         return true;
                     },
                     &error))
        return {error.localizedDescription()};
    return names;
}

// Left by a first start on a full disk (0 bytes), or by one cut short after SQLite wrote the
// file's header (no table yet): the next start makes a new store there and saves into it.
TEST_F(StoreStackTest, AStoreFileHoldingNothingYetIsANewStore)
{
    for (const bool headerOnly : {false, true}) {
        SCOPED_TRACE(headerOnly ? "a header without tables" : "0 bytes");
        // The first round leaves a complete store at this path; without removing it the second
        // round would not start from a bare header.
        QFile::remove(storePath);
        if (headerOnly) {
            SqliteConnection db;
            ASSERT_TRUE(db.open(storePath, true, nullptr));
            // Switching the journal mode makes SQLite write the header page without creating a
            // table. The connection closes at the end of this block, before the stack opens the
            // file.
            ASSERT_TRUE(db.useWriteAheadLog(nullptr));
        } else {
            QFile empty(storePath);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        {
            auto stack = makeStack();
            ManagedObjectContext *context = stack->managedObjectContext();
            ASSERT_TRUE(context);
            ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")->setValue("Kept", "name");
            EXPECT_TRUE(stack->saveAction());
        }
        // value(0) gives a default Error when the list is empty, where indexing would fail, so the
        // message can be built either way.
        EXPECT_TRUE(fatal.isEmpty()) << fatal.value(0).localizedDescription().toStdString();
        EXPECT_TRUE(presented.isEmpty());
        EXPECT_EQ(filesInFolder(), QStringList{"Zarvel.zarveldoc"}) << "nothing kept aside";
        EXPECT_EQ(crateNamesInCopyOf(storePath), QStringList{"Kept"});
        fatal.clear();
    }
}

// At quit the store is closed even while work that has ended still holds the coordinator (a
// robot kept by a controller that lives for the whole process): the log is checkpointed into
// the file and removed, and the file alone holds everything.
TEST_F(StoreStackTest, ClosingAtQuitLeavesTheLibraryOneFile)
{
    auto stack = makeStack();
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    // The extra reference keeps the coordinator alive past the stack's own hold, so closing cannot
    // rest on the last reference going away.
    const PersistentStoreCoordinatorPtr heldByARobot = stack->persistentStoreCoordinator();
    ManagedObjectContext robotContext(heldByARobot);
    ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")->setValue("Last edit", "name");
    ASSERT_TRUE(stack->saveMainContext());
    // Makes sure that the test starts from the state it is about: if the log were already gone,
    // closeStore() would have nothing to fold into the file.
    ASSERT_TRUE(QFileInfo::exists(storePath + "-wal")) << "the edit is in the log until then";

    EXPECT_TRUE(stack->closeStore());
    // The unfiltered listing is used on purpose, since a leftover "-wal" or "-shm" file has to
    // make this fail.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Zarvel.zarveldoc"});
    EXPECT_EQ(crateNamesInCopyOf(storePath), QStringList{"Last edit"});
    // What still holds the coordinator fails quietly.
    Error error;
    // A count of -1 with the error set tells a closed store from an empty one, which would count
    // 0.
    EXPECT_EQ(robotContext.countForFetchRequest(FetchRequest::forEntity("VirtualCrate"), &error),
              -1);
    EXPECT_TRUE(error);
}

// The application-support folder on a read-only disk of its own: a small tmpfs mounted over
// it, remounted read-only when asked. Without the right to mount (not root), the folder's write
// permission is taken away instead, which SQLite meets the same way; root ignores that.
class ReadOnlyFolder
{
public:
    // Mounting covers the real folder with an empty one until the destructor runs, so a library
    // has to be created after this object, not before it.
    explicit ReadOnlyFolder(const QString &path)
        : _path(QFile::encodeName(path))
    {
        // A new tmpfs belongs to root by default; uid and mode make the effective user its owner,
        // with full rights.
        const QByteArray options = "size=4m,mode=0700,uid=" + QByteArray::number(::geteuid());
        _mounted = ::mount("tmpfs", _path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // Must undo the change even when an assert ends the test early: otherwise the next SetUp could
    // not clear the folder. MNT_DETACH takes the mount out of the tree at once, even if a file in
    // it is still open.
    ~ReadOnlyFolder()
    {
        if (_mounted)
            ::umount2(_path.constData(), MNT_DETACH);
        else
            ::chmod(_path.constData(), 0700);
    }
    // False when the folder cannot be made read-only here (root without the right to mount).
    bool setReadOnly(bool readOnly)
    {
        if (_mounted) {
            // MS_REMOUNT changes the flags of the existing mount and keeps its files; mounting
            // anew would put an empty folder on top of the library.
            const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
            return ::mount("tmpfs", _path.constData(), "tmpfs", flags, nullptr) == 0;
        }
        // Mode 0500 still lets the owner list and read but not create or remove files. SQLite
        // needs to create its log there, so it meets a folder it cannot write to.
        return ::geteuid() != 0 && ::chmod(_path.constData(), readOnly ? 0500 : 0700) == 0;
    }

private:
    QByteArray _path;
    bool _mounted = false;
};

// A library on a read-only disk is shown as it stands, the user is told why nothing can be
// changed and what to do, and nothing in the folder is moved or written. Without a library
// there, the fatal path says the same of the folder.
TEST_F(StoreStackTest, ALibraryOnAReadOnlyDiskIsShownAndLeftAsItIs)
{
    ReadOnlyFolder disk(folder);
    if (!disk.setReadOnly(true))
        GTEST_SKIP() << "no read-only folder can be made here";
    {
        // First part: there is no library yet and none can be created, so this is fatal and no
        // context is returned.
        auto stack = makeStack();
        EXPECT_FALSE(stack->managedObjectContext());
        ASSERT_EQ(fatal.size(), 1);
        EXPECT_TRUE(fatal[0].localizedDescription().contains(
            QStringLiteral("Your library folder “%1” is read-only").arg(folder)))
            << fatal[0].localizedDescription().toStdString();
        fatal.clear();
    }
    ASSERT_TRUE(disk.setReadOnly(false));
    {
        // This stack has to close before the folder becomes read-only again, because Linux refuses
        // a read-only remount while a file on it is open for writing.
        auto stack = makeStack();
        ManagedObjectContext *context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        for (const char *name : {"Friday", "Warm-up"})
            ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")->setValue(name, "name");
        ASSERT_TRUE(stack->saveAction());
    }
    ASSERT_TRUE(disk.setReadOnly(true));
    const QByteArray before = fileBytes(storePath);
    // Taken with the store closed and unfiltered, so that any log or marker file appearing later
    // shows up as a difference.
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
    presented.clear();

    auto stack = makeStack();
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context) << fatal.value(0).localizedDescription().toStdString();
    EXPECT_TRUE(fatal.isEmpty());
    EXPECT_TRUE(stack->isReadOnly());
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(presented[0].localizedDescription(),
              QStringLiteral("Your library folder “%1” is read-only: Zarvel can show it but not "
                             "change it. Changes you make are not kept; to make changes, quit "
                             "Zarvel, make the folder writable, then open Zarvel again.")
                  .arg(folder));
    QStringList names;
    for (const ManagedObjectPtr &crate : ZVExtensions::fetchAllForEntity(*context, "VirtualCrate"))
        names.append(crate->valueForKey("name").toString());
    // The fetch asks for no order, so the names are sorted before they are compared.
    names.sort();
    EXPECT_EQ(names, QStringList({"Friday", "Warm-up"}));

    // A change is refused with the same reason, and stays in the context.
    ZVExtensions::managedObjectForEntity(*context, "VirtualCrate")->setValue("New", "name");
    EXPECT_FALSE(stack->saveAction());
    ASSERT_EQ(presented.size(), 2);
    EXPECT_EQ(presented[1].localizedDescription(), presented[0].localizedDescription());
    EXPECT_TRUE(context->hasChanges());
    // Closing comes before the comparison, so that writes made while closing would be caught as
    // well.
    stack.reset();
    EXPECT_EQ(fileBytes(storePath), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), filesBefore);
}

TEST_F(StoreStackTest, ConcurrentFirstCallsBuildOneCoordinator)
{
    auto stack = makeStack();
    // Each thread writes its own variable, and both are read only after the joins, so the test
    // adds no race of its own. Which thread builds the coordinator is left open.
    PersistentStoreCoordinatorPtr a;
    PersistentStoreCoordinatorPtr b;
    std::thread first([&] { a = stack->persistentStoreCoordinator(); });
    std::thread second([&] { b = stack->persistentStoreCoordinator(); });
    first.join();
    second.join();
    ASSERT_TRUE(a);
    // Compares the pointers: both calls must return the same object, not two coordinators on one
    // file.
    EXPECT_EQ(a, b);
}

TEST_F(StoreStackTest, OpeningInTheBackgroundAnswersOnTheMainThreadWhenDone)
{
    const struct
    {
        const char *name;
        bool emptyBundle;
    } cases[] = {{"a store that opens", false}, {"a store without models fails", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fatal.clear();
        auto stack = makeStack(c.emptyBundle ? ModelBundle() : ZVStoreModel::bundle());
        std::thread::id failedOn;
        // Replaces the handler that makeStack() installed, to record the thread it is called on as
        // well as the error.
        stack->setFatalErrorHandler([&](const Error &e) {
            fatal.append(e);
            failedOn = std::this_thread::get_id();
        });
        stack->openInBackground();
        // This check and the ones up to the wait count on the opening being reported as ended only
        // while the test waits, not from the worker in between.
        EXPECT_TRUE(stack->isOpeningInBackground());
        QStringList ran;
        auto gone = std::make_unique<QObject>();
        QObject kept;
        stack->whenOpen(&kept, [&] { ran.append("first"); });
        // The object passed as the guard is destroyed before the opening ends, so this callback
        // must be dropped. A null guard, as in the next call, means the callback runs regardless.
        stack->whenOpen(gone.get(), [&] { ran.append("gone"); });
        stack->whenOpen(nullptr, [&] { ran.append("unguarded"); });
        gone.reset();
        EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the opening ends";
        ZV_WAIT_UNTIL(!stack->isOpeningInBackground());
        // Callbacks run in the order they were added, and they run for the failing case too:
        // whenOpen() announces the end of the opening, not its success.
        EXPECT_EQ(ran, QStringList({"first", "unguarded"}));
        stack->whenOpen(&kept, [&] { ran.append("later"); });
        EXPECT_EQ(ran.last(), QStringLiteral("later")) << "at once once open";
        if (c.emptyBundle) {
            ASSERT_EQ(fatal.size(), 1);
            EXPECT_EQ(failedOn, std::this_thread::get_id());
            EXPECT_FALSE(stack->persistentStoreCoordinator());
        } else {
            EXPECT_TRUE(fatal.isEmpty());
            ASSERT_TRUE(stack->managedObjectContext());
            EXPECT_TRUE(QFileInfo::exists(storePath));
        }
    }
}

TEST_F(StoreStackTest, MainContextIsSavedAfterEachChange)
{
    auto stack = makeStack();
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    auto record = ZVExtensions::managedObjectForEntity(*context, "Purchased");
    record->setValue(5, "identifier");
    // There is no save call here: the change is written later by the stack itself, so the test
    // waits for the context to become clean.
    ZV_WAIT_UNTIL(!context->hasChanges());
    // A separate context has no share in the first one's unsaved objects, so finding the record
    // shows that it reached the store.
    ManagedObjectContext other(stack->persistentStoreCoordinator());
    EXPECT_EQ(ZVExtensions::countFor(other, 5, "purchasedForIdentifier"), 1);
}

// The account variable: the context helpers ask for every account ("*") when no
// account is stored, ZVDataUtils answers 0 then; entries without account match any.
TEST_F(StoreStackTest, HelperFamiliesAnswerForTheAccount)
{
    auto stack = makeStack();
    ManagedObjectContext &context = *stack->managedObjectContext();
    // Three entries for identifier 7: alice's, bob's and one without account. With no account
    // stored the context helper counts all 3; for alice it is hers plus the one without account,
    // 2; for carol only the one without account, 1.
    for (const QVariant &user : {QVariant("alice"), QVariant("bob"), QVariant()}) {
        auto record = ZVExtensions::managedObjectForEntity(context, "Purchased");
        record->setValue(7, "identifier");
        record->setValue(user, "user");
    }
    ZVDataUtils utils(*stack);
    // Counted right after inserting, before any save.
    EXPECT_EQ(ZVExtensions::countFor(context, 7, "purchasedForIdentifier"), 3);
    // The same template gives different answers without an account: 0 here, against 3 from the
    // context helper above.
    EXPECT_EQ(utils.countFor(7, "purchasedForIdentifier"), 0);
    UserDefaults::standard().setString("alice", "trackmoorUsername");
    EXPECT_EQ(ZVExtensions::countFor(context, 7, "purchasedForIdentifier"), 2);
    EXPECT_EQ(utils.countFor(7, "purchasedForIdentifier"), 2);
    UserDefaults::standard().setString("carol", "trackmoorUsername");
    EXPECT_EQ(utils.countFor(7, "purchasedForIdentifier"), 1);
    EXPECT_EQ(utils.countFor(8, "purchasedForIdentifier"), 0);

    // Failures: -1 from countFor, 0 from countUsingTemplate.
    EXPECT_EQ(ZVExtensions::countFor(context, 7, "noSuchTemplate"), -1);
    EXPECT_EQ(utils.countFor(7, "noSuchTemplate"), -1);
    EXPECT_EQ(ZVExtensions::countUsingTemplate(context, "noSuchTemplate"), 0);

    auto release = ZVExtensions::managedObjectForEntity(context, "ReleaseOfInterest");
    release->setValue(1, "identifier");
    EXPECT_EQ(ZVExtensions::countUsingTemplate(context, "unviewedReleasesOfInterest"), 1);
    // Setting "viewed" takes the release out of the unviewed count, 1 to 0, and leaves the
    // unplayed count at 1, so the two flags are independent.
    release->setValue(true, "viewed");
    EXPECT_EQ(ZVExtensions::countUsingTemplate(context, "unviewedReleasesOfInterest"), 0);
    EXPECT_EQ(ZVExtensions::countUsingTemplate(context, "unplayedReleasesOfInterest"), 1);
}

TEST_F(StoreStackTest, FetchFirstOnNothingIsQuietAndRemoveItemSavesAlways)
{
    auto stack = makeStack();
    // Keeps the new crate and entry pending, so that it is removeItemWithIdentifier() that is seen
    // to save them.
    stack->setSavesAfterEachChange(false);
    ManagedObjectContext &context = *stack->managedObjectContext();
    ZVDataUtils utils(*stack);

    // A Qt message handler is a plain function pointer, so the lambda cannot capture; it can reach
    // the list only because that is static. Being static, it also has to be cleared before use.
    static QStringList logged;
    logged.clear();
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                              const QString &message) { logged.append(message); });
    EXPECT_FALSE(ZVExtensions::fetchFirstFor(context, 99, "trackInCrateForIdentifier"));
    EXPECT_FALSE(utils.fetchFirstFor(99, "trackInCrateForIdentifier"));
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    EXPECT_FALSE(utils.fetchFirstFor(99, "noSuchTemplate"));
    // Put back before the asserts, since a failing assert returns at once and would leave the
    // handler in place for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("[ZVDataUtils] (fetchFirstFor:usingTemplate:): "
                                     "noSuchTemplate - "));

    auto crate = utils.managedObjectForEntity("VirtualCrate");
    auto entry = utils.managedObjectForEntity("TrackInCrate");
    entry->setValue(3, "identifier");
    // Setting the entry's crate also fills the inverse "tracks" of the crate, which is why the
    // count below is 1 without anything having been added to it.
    entry->setObject(crate, "virtualCrate");
    EXPECT_TRUE(context.hasChanges());
    // Nothing matches, but the pending changes are saved.
    EXPECT_TRUE(
        ZVExtensions::removeItemWithIdentifier(context, 4, "4", "trackInCrateForIdentifier"));
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(crate->objectsForKey("tracks").size(), 1);
    EXPECT_TRUE(utils.removeItemWithIdentifier(3, "3", "trackInCrateForIdentifier"));
    EXPECT_TRUE(crate->objectsForKey("tracks").isEmpty());
    // Reads through a fresh context to show that the removal was saved and that it took only the
    // entry: the crate stays.
    ManagedObjectContext other(stack->persistentStoreCoordinator());
    EXPECT_TRUE(ZVExtensions::fetchAllForEntity(other, "TrackInCrate").isEmpty());
    EXPECT_EQ(ZVExtensions::fetchAllForEntity(other, "VirtualCrate").size(), 1);
    EXPECT_FALSE(utils.removeItemWithIdentifier(3, "3", "noSuchTemplate"));
    EXPECT_TRUE(presented.isEmpty());
}

// A 1.0 store becomes 1.1: each release of interest is linked to the watched label,
// genre and performers of its release that exist; the rest of the store comes along.
TEST_F(StoreStackTest, MigratesA1_0StoreLinkingReleasesOfInterest)
{
    {
        // Builds the old store with the 1.0 model directly, past the stack, which would create a
        // current one. The scope closes it before the migration starts.
        auto coordinator = PersistentStoreCoordinator::create(ZVStoreModel::modelVersion1_0());
        ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, storePath));
        ManagedObjectContext context(coordinator);
        auto make = [&](const QString &entity, qint64 identifier) {
            auto o = context.insertNewObjectForEntity(entity);
            o->setValue(identifier, "identifier");
            return o;
        };
        make("LabelOfInterest", 10)->setValue("Label", "name");
        make("GenreOfInterest", 20)->setValue("Genre", "name");
        auto performer = make("PerformerOfInterest", 30);
        auto release = make("ReleaseOfInterest", 100);
        // The release names performers 31 and 30, but only 30 is watched. The migration should
        // therefore link one performer and skip 31, along with label 10 and genre 20.
        release->setValue(
            archivableVariant(std::make_shared<TestRelease>(100, 10, 20, QList<qint64>{31, 30})),
            "object");
        release->setValue(true, "viewed");
        // Label 11, genre 21 and performer 32 are not in the store, so this release must come
        // through with no links rather than be dropped or stop the migration.
        auto lonely = make("ReleaseOfInterest", 101);
        lonely->setValue(
            archivableVariant(std::make_shared<TestRelease>(101, 11, 21, QList<qint64>{32})),
            "object");
        auto chart = make("ChartOfInterest", 200);
        chart->addObject(performer, "performers");
        auto crate = context.insertNewObjectForEntity("VirtualCrate");
        make("TrackInCrate", 300)->setObject(crate, "virtualCrate");
        ASSERT_TRUE(context.save());
    }
    const QByteArray before = fileBytes(storePath);
    auto stack = makeStack();
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context) << (fatal.isEmpty() ? "" : fatal[0].localizedDescription().toStdString());

    auto release = ZVExtensions::fetchFirstFor(*context, 100, "releaseOfInterestForIdentifier");
    ASSERT_TRUE(release);
    EXPECT_TRUE(release->valueForKey("viewed").toBool());
    ASSERT_TRUE(release->objectForKey("label"));
    EXPECT_EQ(release->objectForKey("label")->valueForKey("identifier").toLongLong(), 10);
    ASSERT_TRUE(release->objectForKey("genre"));
    EXPECT_EQ(release->objectForKey("genre")->valueForKey("name").toString(), "Genre");
    const auto performers = release->objectsForKey("performers");
    ASSERT_EQ(performers.size(), 1);
    EXPECT_EQ(performers[0]->valueForKey("identifier").toLongLong(), 30);
    // Checks the inverse side as well: the performer must list the migrated release, and its chart
    // link from the old store must still be there.
    EXPECT_EQ(performers[0]->objectsForKey("releases"), QList<ManagedObjectPtr>{release});
    EXPECT_EQ(performers[0]->objectsForKey("charts").size(), 1);
    auto lonely = ZVExtensions::fetchFirstFor(*context, 101, "releaseOfInterestForIdentifier");
    ASSERT_TRUE(lonely);
    EXPECT_FALSE(lonely->objectForKey("label"));
    EXPECT_TRUE(lonely->objectsForKey("performers").isEmpty());
    auto entry = ZVExtensions::fetchFirstFor(*context, 300, "trackInCrateForIdentifier");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->objectForKey("virtualCrate"));
    // The archived release itself must survive, not just the links made from it. Decoding it needs
    // the registration done in SetUp.
    auto decoded = archivableCast<TestRelease>(release->valueForKey("object"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->identifier(), 100);

    // The old store stays as the backup, named for the version migrated to.
    const QStringList files = filesInFolder();
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    const QString backup = files[0] == "Zarvel.zarveldoc" ? files[1] : files[0];
    EXPECT_TRUE(backup.endsWith(".Zarvel_1.1.zarveldoc")) << backup.toStdString();
    // The backup must equal the file as it was before the stack first opened it, so migrating may
    // not alter the source.
    EXPECT_EQ(fileBytes(QDir(folder).filePath(backup)), before);
    const QVariantMap metadata
        = PersistentStoreCoordinator::metadataForPersistentStore(kSQLiteStoreType, storePath);
    EXPECT_EQ(metadata.value(kStoreModelVersionKey).toString(), "1.1");
    EXPECT_TRUE(fatal.isEmpty());
}

// Builds a small model whose versions grow step by step: 1 has Item with an identifier, 2 adds a
// rating with the default 3, 3 adds the entity Note. Higher numbers have the shape of 3 under
// another name and version, which the refusal test uses with 9.
ManagedObjectModelPtr chainModel(int version)
{
    auto model = std::make_shared<ManagedObjectModel>(QStringLiteral("Chain_%1").arg(version),
                                                      QString::number(version));
    EntityDescription item("Item");
    item.addAttribute("identifier", AttributeType::Integer64);
    if (version >= 2)
        item.addAttribute("rating", AttributeType::Integer64, qint64(3));
    model->addEntity(item);
    if (version >= 3) {
        EntityDescription note("Note");
        note.addAttribute("text", AttributeType::String);
        model->addEntity(note);
    }
    return model;
}

TEST_F(StoreStackTest, StoreTwoVersionsOldMigratesInTwoStepsWithTwoBackups)
{
    ModelBundle bundle;
    QList<ManagedObjectModelPtr> models;
    for (int v = 1; v <= 3; ++v) {
        models.append(chainModel(v));
        bundle.addModel(models.last());
    }
    // Mappings exist for 1 to 2 and for 2 to 3 but not for 1 to 3, so the store can only reach the
    // current version through both steps.
    bundle.addMappingModel(
        std::make_shared<MappingModel>(MappingModel::inferred(models[0], models[1])));
    bundle.addMappingModel(
        std::make_shared<MappingModel>(MappingModel::inferred(models[1], models[2])));
    {
        auto coordinator = PersistentStoreCoordinator::create(models[0]);
        ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, storePath));
        ManagedObjectContext context(coordinator);
        context.insertNewObjectForEntity("Item")->setValue(41, "identifier");
        ASSERT_TRUE(context.save());
    }
    auto stack = makeStack(bundle);
    ManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    auto items = ZVExtensions::fetchAllForEntity(*context, "Item");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->valueForKey("identifier").toLongLong(), 41);
    // The item was stored without a rating; the 3 is the default that the first step brought in,
    // carried through the second.
    EXPECT_EQ(items[0]->valueForKey("rating").toLongLong(), 3);
    QStringList files = filesInFolder();
    files.removeOne("Zarvel.zarveldoc");
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    QStringList suffixes;
    // Cuts everything up to the first dot, as the beginning of a backup's name is not fixed:
    // "X.Chain_2.zarveldoc" becomes "Chain_2.zarveldoc". Each backup carries the version that its
    // step migrated to.
    for (const QString &file : files)
        suffixes.append(file.section('.', 1));
    suffixes.sort();
    EXPECT_EQ(suffixes, (QStringList{"Chain_2.zarveldoc", "Chain_3.zarveldoc"}));
}

struct RefusalCase
{
    const char *name;
    bool emptyBundle;
};

class StoreRefusalTest : public StoreStackTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// A store the program cannot read (written by a newer version) or a program without
// models: the fatal path runs, no store comes up and the file is left untouched.
TEST_P(StoreRefusalTest, LeavesTheStoreUntouched)
{
    // No bundle used here knows version 9, so the stack cannot find a model that matches the file.
    auto future = chainModel(9);
    {
        auto coordinator = PersistentStoreCoordinator::create(future);
        // Adding the store is enough to create the file with its version metadata; no object has
        // to be saved.
        ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, storePath));
    }
    const QByteArray before = fileBytes(storePath);
    auto stack = makeStack(GetParam().emptyBundle ? ModelBundle() : ZVStoreModel::bundle());
    // Both getters are called, yet a single fatal error is expected: asking for the context after
    // a failure must not report it again.
    EXPECT_FALSE(stack->persistentStoreCoordinator());
    EXPECT_FALSE(stack->managedObjectContext());
    ASSERT_EQ(fatal.size(), 1);
    if (GetParam().emptyBundle) {
        EXPECT_EQ(fatal[0].code(), 8001);
        EXPECT_EQ(fatal[0].localizedDescription(), "No models found in bundle");
    } else {
        // Only the beginning is compared, because what follows the line break depends on the
        // store.
        EXPECT_TRUE(fatal[0].localizedDescription().startsWith("Failed to find source model\n"));
    }
    EXPECT_EQ(fileBytes(storePath), before);
    EXPECT_EQ(filesInFolder(), QStringList{"Zarvel.zarveldoc"});
}

// The last argument names each case after its "name" field, so those must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, StoreRefusalTest,
                         ::testing::Values(RefusalCase{"newerStore", false},
                                           RefusalCase{"noModels", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReleaseReferences, ReadFromTheStoredArchive)
{
    // This test does not use the fixture, so it cannot count on the registration in SetUp having
    // run.
    ArchiveRegistry::registerClass<TestRef>("TestRef");
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(
        std::make_shared<TestRelease>(1, 2, 3, QList<qint64>{4, 5}));
    const auto refs = ZVReleaseOfInterestMigrationToV1_1::releaseReferences(archive);
    EXPECT_EQ(refs.label, 2);
    EXPECT_EQ(refs.genre, 3);
    EXPECT_EQ(refs.performers, (QList<qint64>{4, 5}));
    // Bytes that are no archive give 0 and an empty list instead of an error, so a release with an
    // unreadable object is simply left without links.
    const auto none = ZVReleaseOfInterestMigrationToV1_1::releaseReferences("not an archive");
    EXPECT_EQ(none.label, 0);
    EXPECT_TRUE(none.performers.isEmpty());
}

TEST(ReleaseReferences, ReadFromAStoreClientRelease)
{
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(1);
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(2);
    release->setLabel(label);
    auto genre = std::make_shared<ZVGenre>();
    genre->setIdentifier(3);
    release->setGenre(genre);
    QList<ZVPerformerPtr> performers;
    for (qint64 id : {4, 5}) {
        auto performer = std::make_shared<ZVPerformer>();
        performer->setIdentifier(id);
        performers.append(performer);
    }
    release->setPerformers(performers);
    Error error;
    // The error is requested so that a failure to archive is reported as such, and not as missing
    // references further down.
    const QByteArray archive
        = KeyedArchiver::archivedDataWithRootObject(release, PropertyListFormat::Binary, &error);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    const auto refs = ZVReleaseOfInterestMigrationToV1_1::releaseReferences(archive);
    EXPECT_EQ(refs.label, 2);
    EXPECT_EQ(refs.genre, 3);
    EXPECT_EQ(refs.performers.size(), 2);
}

} // namespace
