// Crate files: the export's file as plistlib reads it, its alerts, the file manager and the
// mail tool; the import from files written as a peer writes them and from our own export,
// the invalid files, the checks of every item against the sample store, and cancelling.
#include "CrateStoreFixture.h"

#include "ZVCrateController.h"
#include "ZVCrateExportController.h"
#include "ZVCrateImportController.h"

#include "ZVChart.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "support/FullDisk.h"
#include "support/MessageCapture.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>

#include <cerrno>
#include <cstring>

namespace {

using zv::test::AlertAnswer;
using zv::test::CrateStoreFixture;

// Stands in for the desktop's file manager and records what it was asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Holds one entry per ShowItems call, each the full list of URIs of that call. SetUp clears
    // it, so a test sees only its own requests.
    QList<QStringList> shown;

public Q_SLOTS:
    // The parameter types are part of the contract: Qt matches an incoming D-Bus call to a slot by
    // them, so a string list and a string must stay even though the second one is not used.
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
    // Answers the call without recording it, so a test that waits on shown is satisfied by
    // ShowItems alone.
    void ShowFolders(const QStringList &, const QString &) {}
};

// Runs the Python helper in its "walk" mode and parses what it printed as JSON. The exit code is
// checked with EXPECT because ASSERT cannot be used in a function that returns a value. Output
// that is no JSON object gives an empty object, so the caller's comparisons fail instead of
// crashing.
QJsonObject walk(const QString &path)
{
    QByteArray out, err;
    EXPECT_EQ(zv::test::runProcess(
                  zv::test::systemPython(),
                  {zv::test::sourcePath(QStringLiteral("tests/app/crates/crate_files.py")),
                   QStringLiteral("walk"), path},
                  &out, &err),
              0)
        << err.toStdString();
    return QJsonDocument::fromJson(out).object();
}

// Lets the Python helper build the crate file from a JSON description, so the import is tested
// against an archive our own exporter did not write. A failed ASSERT leaves only this function;
// the calling test runs on and fails later, at its own checks.
void writeFixture(const QString &path, const QJsonObject &contents)
{
    QByteArray err;
    ASSERT_EQ(zv::test::runProcess(
                  zv::test::systemPython(),
                  {zv::test::sourcePath(QStringLiteral("tests/app/crates/crate_files.py")),
                   QStringLiteral("write"), path},
                  nullptr, &err, QJsonDocument(contents).toJson()),
              0)
        << err.toStdString();
}

// Turns a JSON array into a string list of the same length. A value that is no array gives an
// empty list, and an entry that is no string becomes an empty string, so positions are kept.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list.append(entry.toString());
    return list;
}

// The fake file manager and its bus connection are shared by the whole suite, while the folder,
// the recorded dialogs and the identifiers belong to one test. The helpers below wait for the task
// they start, so a test can check the result on the next line.
class CrateFilesTest : public CrateStoreFixture
{
protected:
    // The object is registered before the service name is claimed, so whoever sees the name on the
    // bus can already reach the object. Claiming the name fails when another process owns it, so
    // the tests need a session bus without a running file manager.
    static void SetUpTestSuite()
    {
        // A connection with a name of its own keeps the fake apart from the default session
        // connection of the process.
        bus() = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-file-manager")));
        fileManager() = std::make_unique<FakeFileManager>();
        ASSERT_TRUE(bus()->registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                          fileManager().get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus()->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    static void TearDownTestSuite()
    {
        // Undoes the set-up in reverse: the name goes first so that no new call is directed here,
        // then the object, then the fake itself. The connection holder is dropped before
        // disconnectFromBus because Qt keeps a connection open while a QDBusConnection still
        // refers to it.
        bus()->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus()->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        fileManager().reset();
        bus().reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }
    // The static suite hooks and the tests share the connection through this local static. It is
    // returned by reference so that SetUpTestSuite can fill the pointer and TearDownTestSuite can
    // empty it.
    static std::unique_ptr<QDBusConnection> &bus()
    {
        static std::unique_ptr<QDBusConnection> connection;
        return connection;
    }
    // Built in the same way as bus(). The pointer is null outside the time between the two suite
    // hooks, and SetUp uses it without a check.
    static std::unique_ptr<FakeFileManager> &fileManager()
    {
        static std::unique_ptr<FakeFileManager> fake;
        return fake;
    }

    void SetUp() override
    {
        CrateStoreFixture::SetUp();
        folder = zv::test::makeScratchFolder(QStringLiteral("crates"));
        // A stored value would silence the success alert that some tests count. It is removed here
        // as well as in TearDown, so a test starts with alerts on whatever ran before it.
        defaults().removeObjectForKey(QStringLiteral("supressCrateExportedAlert"));
        fileManager()->shown.clear();
        const QJsonObject fixtures = store().catalogueFixtures();
        // These identifiers come from the sample store's own catalogue, so an import can find them
        // there. Identifiers such as 11 or 21 in the export tests are simply chosen.
        for (const QJsonValue &id : fixtures["tracksSample"].toArray())
            trackIds.append(id.toInteger());
        // The positions matter: the import test expects this release to be accepted and the chart
        // on the next line to be refused by the store's rules.
        releaseId = fixtures["releases"].toArray().at(1).toInteger();
        chartId = fixtures["charts"].toArray().at(0).toInteger();
    }
    void TearDown() override
    {
        defaults().removeObjectForKey(QStringLiteral("supressCrateExportedAlert"));
        CrateStoreFixture::TearDown();
    }

    // Exports the crate to the path and waits for the end.
    void exportTo(const zv::ManagedObjectPtr &made, const QString &path, bool cancelFirst = false)
    {
        // The exporter lives in this function, so the wait has to happen here too; returning
        // earlier would destroy it in the middle of its work.
        ZVCrateExportController exporter;
        // Cancelling before the start makes the result independent of timing. It relies on the
        // exporter keeping the cancel when exportCrateToFile is called afterwards.
        if (cancelFirst)
            exporter.cancel();
        exporter.exportCrateToFile(made, path);
        ZV_WAIT_UNTIL(exporter.isDone());
    }

    // Records the rows of an import's closing dialog instead of running it.
    std::function<void(QDialog *)> dialogRecorder()
    {
        // The returned function keeps a pointer to the fixture, so it must not be called after the
        // test has ended. A dialog without rows still adds an empty list, which makes the size of
        // dialogs the number of dialogs shown.
        return [this](QDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("itemsNotImportedView"));
            // This ASSERT leaves only the lambda. Without the table nothing is appended, so a
            // later check on the size of dialogs fails as well.
            ASSERT_TRUE(table);
            QStringList rows;
            for (int row = 0; row < table->rowCount(); ++row)
                rows.append(table->item(row, 0)->text() + QStringLiteral(" | ")
                            + table->item(row, 1)->text());
            dialogs.append(rows);
        };
    }

    // Imports the file and waits for the end.
    void importFrom(const QString &path)
    {
        ZVCrateImportController importer;
        // The runner is set before the import starts, since the real dialog would wait for a user.
        importer.setDialogRunner(dialogRecorder());
        importer.importCrateFromFile(path);
        ZV_WAIT_UNTIL(importer.isDone());
        // Done and running are separate states of the task; a finished import has to have left the
        // second one too.
        EXPECT_FALSE(importer.isRunning());
    }

    // Returns the first crate with that name, or null, so it also serves as a test for existence.
    // With two crates of one name it depends on the order of all(), so the tests give each crate
    // its own name.
    zv::ManagedObjectPtr crateNamed(const QString &name)
    {
        for (const zv::ManagedObjectPtr &found : all("VirtualCrate")) {
            if (found->valueForKey(QStringLiteral("name")).toString() == name)
                return found;
        }
        return nullptr;
    }

    // "id format" of each entry of the crate, tracks, releases, charts.
    static QStringList entriesOf(const zv::ManagedObjectPtr &held)
    {
        // Uses the exporter's own listing, so the imported crate is compared in the order an
        // export would write it. An entry without an item shows as identifier 0, for example "0
        // mp3", instead of crashing the test.
        QStringList found;
        for (const auto &entry : ZVCrateExportController::entriesOfCrate(*held))
            found.append(QStringLiteral("%1 %2")
                             .arg(entry.item ? entry.item->identifier() : 0)
                             .arg(entry.format));
        return found;
    }

    QString folder;
    // One entry per closing dialog, each with its rows as "name | reason".
    QList<QStringList> dialogs;
    // Identifiers of tracks the sample store knows, in catalogue order. The tests pick them by
    // position, up to index 4.
    QList<qint64> trackIds;
    qint64 releaseId = 0;
    qint64 chartId = 0;
};

TEST_F(CrateFilesTest, ExportWritesTheLayoutPeersRead)
{
    const QString emptyPath = folder + QStringLiteral("/empty.crate");
    exportTo(crate(QStringLiteral("Empty")), emptyPath);
    const QJsonObject empty = walk(emptyPath);
    EXPECT_EQ(empty["name"].toString(), QStringLiteral("Empty"));
    EXPECT_EQ(empty["version"].toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(empty["items"].toArray().isEmpty());

    const zv::ManagedObjectPtr made = crate(QStringLiteral("Four"));
    const QList<ZVItemPtr> items{item<ZVTrack>(11), item<ZVTrack>(12), item<ZVRelease>(21),
                                 item<ZVChart>(31)};
    const QStringList formats{"mp3", "wav", "mp4", "mp3"};
    // The format belongs to the link between crate and item, not to the item, so it is set on what
    // addToCrate returns.
    for (int i = 0; i < items.size(); ++i)
        ZVCrateUtils::addToCrate(made, items[i])
            ->setValue(formats[i], QStringLiteral("audioFormat"));
    context->save();
    const QString path = folder + QStringLiteral("/four.crate");
    exportTo(made, path);
    exportTo(made, path); // the same path again is replaced whole
    // The temporary name next to the target must be gone after the second export too, the one that
    // found a file already there.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
    const QJsonObject file = walk(path);
    EXPECT_EQ(strings(file["top"]), QStringList{"root"});
    EXPECT_EQ(file["archiver"].toString(), QStringLiteral("NSKeyedArchiver"));
    // A keyed archive lists a class together with its ancestors, starting with the class itself,
    // so the order is checked along with the names.
    EXPECT_EQ(strings(file["rootClasses"]),
              (QStringList{"NSMutableDictionary", "NSDictionary", "NSObject"}));
    EXPECT_EQ(strings(file["itemsClasses"]),
              (QStringList{"NSMutableArray", "NSArray", "NSObject"}));
    const QJsonArray lines = file["items"].toArray();
    ASSERT_EQ(lines.size(), 4);
    // The arrays below run in parallel with items and formats. Index 2, for example, is release 21
    // in "mp4": a ZVReleaseOrderItem that holds a ZVRelease under the key "releaseInfo".
    const char *lineClasses[]
        = {"ZVTrackOrderItem", "ZVTrackOrderItem", "ZVReleaseOrderItem", "ZVChartOrderItem"};
    const char *objectClasses[] = {"ZVTrack", "ZVTrack", "ZVRelease", "ZVChart"};
    const char *objectKeys[] = {"track", "track", "releaseInfo", "chart"};
    const qint64 ids[] = {11, 12, 21, 31};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject line = lines[i].toObject();
        const QStringList classes = strings(line["classes"]);
        EXPECT_EQ(classes.first(), QString::fromLatin1(lineClasses[i]));
        EXPECT_TRUE(classes.contains(QStringLiteral("ZVOrderItem")));
        EXPECT_EQ(classes.last(), QStringLiteral("NSObject"));
        EXPECT_EQ(line["format"].toString(), formats[i]);
        EXPECT_EQ(line["objectKey"].toString(), QString::fromLatin1(objectKeys[i]));
        EXPECT_EQ(strings(line["objectClasses"]).first(), QString::fromLatin1(objectClasses[i]));
        EXPECT_EQ(line["objectId"].toInteger(), ids[i]);
        // The order item's own identifier, name, images and price are unset.
        for (const char *key : {"identifier", "name", "images", "price"})
            EXPECT_TRUE(strings(line["nulls"]).contains(QString::fromLatin1(key))) << key;
        // "price" is in both checks on purpose: the key has to be written, and its value has to be
        // null. The key that holds the item differs by kind, so it is taken from objectKeys.
        for (const char *key : {"format", "price", objectKeys[i]})
            EXPECT_TRUE(strings(line["keys"]).contains(QString::fromLatin1(key))) << key;
    }
}

// The steps build on each other: the box ticked in the second export stores the suppression, and
// the later exports run with it still in force.
TEST_F(CrateFilesTest, ExportAlertsSuppressionFailureAndCancel)
{
    const zv::ManagedObjectPtr made = crate(QStringLiteral("Alerted"));
    exportTo(made, folder + QStringLiteral("/a.crate"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Crate exported successfully"));
    EXPECT_EQ(alerts[0].buttons,
              (QStringList{"Do Nothing", "Show in File Manager...", "Email Crate..."}));
    EXPECT_EQ(alerts[0].suppression, "Do not ask me again");
    EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("\"Alerted\"")));

    // Ticked and "Show in File Manager...": the setting is stored and the file manager asked.
    answers.push_back(AlertAnswer{1, true});
    // In the queued answer, 1 is the button counted from zero, so the second one, and true ticks
    // the suppression box.
    const QString shown = folder + QStringLiteral("/shown.crate");
    exportTo(made, shown);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("supressCrateExportedAlert")));
    // The request travels over the bus and can arrive after the export has reported its end, so
    // the test waits for it.
    ZV_WAIT_UNTIL(!fileManager()->shown.isEmpty());
    // The file manager gets a file URI, not a plain path.
    EXPECT_EQ(fileManager()->shown[0], QStringList{QUrl::fromLocalFile(shown).toString()});

    // Suppressed: no alert after success; a failure is still told, logged once, no file.
    alerts.clear();
    exportTo(made, folder + QStringLiteral("/b.crate"));
    EXPECT_TRUE(alerts.empty());
    // A folder that cannot be written (a file in its place, which stops root too).
    const QString locked = folder + QStringLiteral("/locked");
    {
        QFile blocker(locked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    {
        // The capture lives only in this block, so the count of one covers the messages of the
        // failing export and nothing before or after it.
        zv::test::MessageCapture capture;
        exportTo(made, locked + QStringLiteral("/c.crate"));
        EXPECT_EQ(capture.lines().filter(QStringLiteral("[Line ")).size(), 1);
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Crate export failed"));
    EXPECT_FALSE(alerts[0].informative.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(locked + QStringLiteral("/c.crate")));

    // Cancelled before the items are built: no file, no alert.
    alerts.clear();
    exportTo(made, folder + QStringLiteral("/d.crate"), true);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/d.crate")));
    EXPECT_TRUE(alerts.empty());

    // A cancelled save panel: nothing at all.
    ZVCrateExportController exporter;
    // An empty path from the panel stands for the user pressing Cancel.
    exporter.setSavePanel([](const QString &, const QString &) { return QString(); });
    exporter.exportCrate(made);
    // Checked without a wait: when the panel is cancelled, the task must already be done as
    // exportCrate returns.
    EXPECT_TRUE(exporter.isDone());
    EXPECT_TRUE(exporter.file().isEmpty());
}

// On a full disk the export fails with the system's reason, and a crate file that was there
// keeps what it held.
TEST_F(CrateFilesTest, AFullDiskFailsTheExportAndKeepsTheFileThatWasThere)
{
    zv::test::FullDisk disk;
    const QString path = disk.filePath(QStringLiteral("Mine.crate"));
    // This export has to succeed while there is still room. It makes the file that the failing
    // export must leave alone.
    exportTo(crate(QStringLiteral("Mine")), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // With an empty file the comparison at the end would prove very little.
    ASSERT_FALSE(before.isEmpty());
    disk.fill();

    alerts.clear();
    // The other crate name would give other bytes, so a file that had been overwritten could not
    // pass the final comparison.
    exportTo(crate(QStringLiteral("Another name")), path);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Crate export failed"));
    // The reason is taken from the system for ENOSPC instead of being spelled out, so the check
    // also holds in another language.
    EXPECT_TRUE(alerts[0].informative.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << alerts[0].informative.toStdString();
    // The file is opened again by its path, so this reads whatever stands under that name now,
    // even if the export had put a new file in place of the old one.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The save panel starts where the last crate was saved, also after a restart (the folder is
// a setting), and in the documents folder when that folder is gone.
TEST_F(CrateFilesTest, TheSavePanelStartsInTheFolderLastSavedIn)
{
    const QString key = QStringLiteral("crateExportFolder");
    const QString kept = zv::test::makeScratchFolder(QStringLiteral("kept"));
    const QString chosen = zv::test::makeScratchFolder(QStringLiteral("chosen"));
    defaults().setString(kept, key);
    defaults().setBool(true, QStringLiteral("supressCrateExportedAlert"));
    QStringList offered;
    // Records the folder offered but always saves in chosen, so the folder offered next shows
    // whether the last save was remembered.
    const auto panel = [&](const QString &start, const QString &name) {
        offered.append(start);
        return QString(chosen + QLatin1Char('/') + name + QStringLiteral(".crate"));
    };
    const zv::ManagedObjectPtr made = crate(QStringLiteral("Kept"));
    // Each round has a new exporter, which stands for the restart, as only the setting links the
    // two. The first is offered kept and saves in chosen; the second is offered chosen.
    for (int i = 0; i < 2; ++i) {
        ZVCrateExportController exporter;
        exporter.setSavePanel(panel);
        exporter.exportCrate(made);
        ZV_WAIT_UNTIL(exporter.isDone());
    }
    EXPECT_EQ(offered, (QStringList{kept, chosen}));
    EXPECT_EQ(defaults().stringForKey(key), chosen);
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral("/Kept.crate")));

    // The parent folder exists but "gone" does not, so the setting holds a well-formed path to a
    // missing folder.
    defaults().setString(chosen + QStringLiteral("/gone"), key);
    ZVCrateExportController exporter;
    exporter.setSavePanel(panel);
    exporter.exportCrate(made);
    ZV_WAIT_UNTIL(exporter.isDone());
    EXPECT_EQ(offered.last(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // This class's TearDown does not remove this setting, so the test does it, to keep the folder
    // from reaching later tests.
    defaults().removeObjectForKey(key);
}

TEST_F(CrateFilesTest, EmailHandsTheNameToTheMailToolAsOneArgument)
{
    const QString log = folder + QStringLiteral("/mail.log");
    const QString tool = folder + QStringLiteral("/xdg-email");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + log.toUtf8() + ".part\"\nmv \""
                 + log.toUtf8() + ".part\" \"" + log.toUtf8() + "\"\n");
    script.close();
    // The script is closed before it is run because Linux refuses to execute a file that is still
    // open for writing.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Through a shell this name would run touch and fall apart at its spaces and quotes. Passed as
    // one argument, it arrives unchanged.
    const QString name = QStringLiteral("$(touch x) \"A\"");
    const QString path = folder + QStringLiteral("/mail.crate");
    // Button 2, counted from zero, is "Email Crate...".
    answers.push_back(AlertAnswer{2, false});
    ZVCrateExportController exporter;
    exporter.setMailCommand(tool);
    exporter.setSavePanel([&](const QString &, const QString &suggested) {
        EXPECT_EQ(suggested, name);
        return path;
    });
    exporter.exportCrate(crate(name));
    ZV_WAIT_UNTIL(exporter.isDone());
    // The end of the export does not say that the mail tool has finished, so the log is waited for
    // on its own.
    ZV_WAIT_UNTIL(QFileInfo::exists(log));
    QFile recorded(log);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // Four lines mean four arguments: the name stays on one line although it contains spaces.
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"--subject", name, "--attach", path}));
    // If a shell had run the command inside the name, a file "x" would lie in the working folder
    // or, checked next, in the scratch folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("x")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/x")));
}

TEST_F(CrateFilesTest, ImportChecksEveryItemAgainstTheStore)
{
    // A file as the Mac writes it: one track unknown to the store, a "wav" and a format the
    // crates do not know, an object of another class.
    const QString path = folder + QStringLiteral("/mac.crate");
    writeFixture(
        path,
        {{"name", "From Mac"},
         {"items",
          QJsonArray{QJsonObject{{"id", trackIds[0]}, {"format", "wav"}},
                     QJsonObject{{"id", 999999991}, {"name", "Gone"}},
                     QJsonObject{{"id", trackIds[1]}, {"format", "flac"}},
                     QJsonObject{{"kind", "other"}}, QJsonObject{{"id", -4}, {"name", "Negative"}},
                     QJsonObject{{"kind", "release"}, {"id", releaseId}},
                     QJsonObject{{"kind", "chart"}, {"id", chartId}, {"format", "mp4"}}}}});
    // Drops what was asked of the store so far, so the loop at the end looks only at the requests
    // of this import.
    store().clearRequests();
    importFrom(path);
    const zv::ManagedObjectPtr imported = crateNamed(QStringLiteral("From Mac"));
    ASSERT_TRUE(imported);
    // "wav" is kept, the unknown "flac" becomes "mp3", and the release, which names no format,
    // gets "mp3" too.
    EXPECT_EQ(entriesOf(imported), (QStringList{QStringLiteral("%1 wav").arg(trackIds[0]),
                                                QStringLiteral("%1 mp3").arg(trackIds[1]),
                                                QStringLiteral("%1 mp3").arg(releaseId)}));
    // The chart may not be bought (the store's rules for its tracks): listed with the reason.
    ASSERT_EQ(dialogs.size(), 1);
    // Of the seven objects in the file three are imported and three are listed here. The one of
    // another class is dropped without a row.
    ASSERT_EQ(dialogs[0].size(), 3);
    EXPECT_EQ(dialogs[0].mid(0, 2), (QStringList{"Gone | Item not found in Trackmoor",
                                                 "Negative | Item not found in Trackmoor"}));
    // The wording of the store's reason is left open; the row only has to have one after the
    // separator.
    EXPECT_FALSE(dialogs[0][2].endsWith(QStringLiteral(" | ")));
    // The negative identifier was never asked for.
    for (const auto &request : store().requests())
        EXPECT_FALSE(request.path.contains(QStringLiteral("-4")));
    // Formats are stored, not only set.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CrateFilesTest, ImportFromOurExportAndOfTracksInAnotherCrate)
{
    const zv::ManagedObjectPtr other = crate(QStringLiteral("Other"));
    // This track stays in "Other" to the end and is the one the second file tries to bring in.
    ZVCrateUtils::addToCrate(other, item<ZVTrack>(trackIds[2]));
    const zv::ManagedObjectPtr source = crate(QStringLiteral("Source"));
    ZVCrateUtils::addToCrate(source, item<ZVTrack>(trackIds[3]))
        ->setValue(QStringLiteral("wav"), QStringLiteral("audioFormat"));
    context->save();
    const QString path = folder + QStringLiteral("/ours.crate");
    // Exported while the crate still exists; after the deletion below this file is the only source
    // for the import.
    exportTo(source, path);
    // The source crate goes so that its track is free again; a file with the track in "Other".
    context->deleteObject(source);
    context->save();
    importFrom(path);
    const zv::ManagedObjectPtr imported = crateNamed(QStringLiteral("Source"));
    ASSERT_TRUE(imported);
    EXPECT_EQ(entriesOf(imported), QStringList{QStringLiteral("%1 wav").arg(trackIds[3])});
    EXPECT_TRUE(dialogs.isEmpty());

    const QString second = folder + QStringLiteral("/other.crate");
    writeFixture(second,
                 {{"name", "Again"},
                  {"items", QJsonArray{QJsonObject{{"id", trackIds[2]}, {"name", "Taken"}}}}});
    importFrom(second);
    ASSERT_EQ(dialogs.size(), 1);
    ASSERT_EQ(dialogs[0].size(), 1);
    // The track exists in the store, so the reason must be the crate that already holds it and not
    // "Item not found".
    EXPECT_TRUE(dialogs[0][0].endsWith(ZVItemState::kAlreadyInCrate))
        << dialogs[0][0].toStdString() << " / "
        << QString(ZVItemState::kAlreadyInCrate).toStdString();
    // Nothing came in: no empty crate of that name is left behind, the other crate keeps it.
    EXPECT_FALSE(crateNamed(QStringLiteral("Again")));
    EXPECT_EQ(entriesOf(other), QStringList{QStringLiteral("%1 mp3").arg(trackIds[2])});
}

TEST_F(CrateFilesTest, ImportOfEmptyVersionedAndInvalidFiles)
{
    // The name in contents serves three ends: the crate's name, the file's name and the lookup
    // after the import. It must therefore be different in each case. "fault" tells the helper
    // which damage to do, and what only labels a failure.
    struct Case
    {
        const char *what;
        QJsonObject contents;
        bool valid;
    };
    // A track the store knows, so that a file with this list is refused for its damage and not for
    // its item.
    const QJsonArray one{QJsonObject{{"id", trackIds[4]}}};
    // A version other than "1.0" is accepted, while a file with none is refused.
    const Case cases[] = {
        {"empty items", {{"name", "Empty"}, {"items", QJsonArray{}}}, true},
        {"version 2.0", {{"name", "Two"}, {"version", "2.0"}, {"items", QJsonArray{}}}, true},
        {"no version", {{"name", "NoVersion"}, {"fault", "noVersion"}}, false},
        {"not a plist", {{"name", "NotPlist"}, {"fault", "notPlist"}}, false},
        {"no archive", {{"name", "NoArchive"}, {"fault", "noArchive"}}, false},
        {"root an array", {{"name", "RootArray"}, {"fault", "rootArray"}}, false},
        {"items a string", {{"name", "ItemsString"}, {"fault", "itemsString"}}, false},
        {"unknown class", {{"name", "Unknown"}, {"items", one}, {"fault", "unknownClass"}}, false},
        {"UID cycle", {{"name", "Cycle"}, {"items", one}, {"fault", "uidCycle"}}, false},
        {"UID out of range",
         {{"name", "Range"}, {"items", one}, {"fault", "uidOutOfRange"}},
         false},
        {"truncated", {{"name", "Truncated"}, {"items", one}, {"fault", "truncated"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case counts its own alerts, so those of the case before must go first.
        alerts.clear();
        const QString path = folder + QStringLiteral("/%1.crate").arg(c.contents["name"].toString());
        writeFixture(path, c.contents);
        importFrom(path);
        EXPECT_EQ(bool(crateNamed(c.contents["name"].toString())), c.valid);
        if (c.valid) {
            EXPECT_TRUE(alerts.empty());
            // A file without items makes an empty crate. That differs from a file whose items are
            // all refused, which leaves no crate.
            EXPECT_TRUE(entriesOf(crateNamed(c.contents["name"].toString())).isEmpty());
        } else {
            // An ASSERT here ends the whole test, so the cases after a failing one are not run.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].message, QStringLiteral("Crate import failed"));
            EXPECT_EQ(alerts[0].informative,
                      QStringLiteral("The file %1 does not appear to be a valid Zarvel crate "
                                     "export file.")
                          .arg(path));
        }
    }
    // A file that cannot be read is reported by the alert alone; the closing dialog is for items
    // that were read and then refused.
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(CrateFilesTest, CancelledImportRemovesItsOwnCrate)
{
    const zv::ManagedObjectPtr current = crate(QStringLiteral("Current"));
    const QString path = folder + QStringLiteral("/cancel.crate");
    writeFixture(path, {{"name", "Cancelled"},
                        {"items", QJsonArray{QJsonObject{{"id", trackIds[0]}},
                                             QJsonObject{{"id", trackIds[1]}}}}});
    ZVCrateImportController importer;
    importer.setDialogRunner(dialogRecorder());
    // Connected before the start so that no progress is missed. The cancel comes from inside the
    // importer's own signal, so the importer has to cope with being cancelled in the middle of a
    // step.
    QObject::connect(&importer, &ZVModalTaskController::progressChanged,
                     [&](double value, double, bool) {
                         if (value >= 100.0)
                             importer.cancel();
                     });
    importer.importCrateFromFile(path);
    ZV_WAIT_UNTIL(importer.isDone());
    EXPECT_FALSE(crateNamed(QStringLiteral("Cancelled")));
    EXPECT_TRUE(crateNamed(QStringLiteral("Current")));
    // "Current" was made empty, so any link found here would be a remnant of the cancelled import.
    EXPECT_TRUE(all("TrackInCrate").isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(CrateFilesTest, ASharedCrateTakesTheDefaultFormatAndABadOneMakesNoCrate)
{
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // The sharing address points at the sample store, and the key set below is the one the store's
    // route is given, so both ends agree.
    defaults().setString(store().baseUrl() + QStringLiteral("/crate-sharing"),
                         QStringLiteral("crateSharingUrl"));
    defaults().setString(key, QStringLiteral("crateSharingKey"));
    // The shared document names no format for its track, so the "mp4" expected further down shows
    // that this setting was used.
    defaults().setString(QStringLiteral("mp4"), QStringLiteral("defaultAudioFormat"));
    const QJsonObject document{
        {"name", "Shared"},
        {"version", "1.0"},
        {"tracks",
         QJsonArray{QJsonObject{{"id", trackIds[0]}, {"name", "One"}, {"type", "track"}}}},
        {"releases", QJsonArray{}},
        {"charts", QJsonArray{}}};
    // Fills the sharing route with one usable crate and three bad ones: JSON that is no object, an
    // object without a name, and text that is no JSON. The identifier "missing" is deliberately
    // not among them.
    store().controlRoute(
        "POST", QStringLiteral("/crate-sharing"),
        {{"clear", true},
         {"key", key},
         {"seed",
          QJsonArray{QJsonObject{{"id", "good"},
                                 {"content", QString::fromUtf8(QJsonDocument(document).toJson())}},
                     QJsonObject{{"id", "array"}, {"content", "[1, 2]"}},
                     QJsonObject{{"id", "nameless"}, {"content", "{\"tracks\": []}"}},
                     QJsonObject{{"id", "text"}, {"content", "not json"}}}}});
    {
        ZVCrateImportController importer;
        importer.setDialogRunner(dialogRecorder());
        importer.importSharedCrateWithIdentifier(QStringLiteral("good"));
        // The call returns while the crate is still being fetched, so the import must already
        // count as running.
        EXPECT_TRUE(importer.isRunning());
        ZV_WAIT_UNTIL(importer.isDone());
    }
    ASSERT_TRUE(crateNamed(QStringLiteral("Shared")));
    EXPECT_EQ(entriesOf(crateNamed(QStringLiteral("Shared"))),
              QStringList{QStringLiteral("%1 mp4").arg(trackIds[0])});
    EXPECT_TRUE(alerts.empty());

    for (const char *identifier : {"array", "nameless", "text", "missing"}) {
        SCOPED_TRACE(identifier);
        alerts.clear();
        // A failed import may have no name to look for, so the number of crates is compared. It is
        // not zero here, as "Shared" from the first part is still there.
        const int crates = int(all("VirtualCrate").size());
        ZVCrateImportController importer;
        importer.setDialogRunner(dialogRecorder());
        importer.importSharedCrateWithIdentifier(QString::fromLatin1(identifier));
        ZV_WAIT_UNTIL(importer.isDone());
        EXPECT_EQ(int(all("VirtualCrate").size()), crates);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("Failed to import shared crate"));
    }
    defaults().removeObjectForKey(QStringLiteral("crateSharingUrl"));
    defaults().removeObjectForKey(QStringLiteral("crateSharingKey"));
}

TEST_F(CrateFilesTest, TheCrateScreenStartsTheTasksAndKeepsOneFileImport)
{
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    QString chosenFile;
    // chosenFile is captured by reference, so the panel returns whatever it holds when the dialog
    // import is started, which is set further down.
    controller.tasks().setImportPanels([&] { return chosenFile; }, dialogRecorder());
    // The controller is shared and outlives this test, while the panels refer to local variables.
    // The guard takes them out on every way out, including an ASSERT that returns early.
    const auto unsetPanels = qScopeGuard([&] {
        controller.tasks().setImportPanels({}, {});
        controller.tasks().setExportSavePanel({});
    });
    const zv::ManagedObjectPtr current = crate(QStringLiteral("Current"));
    ZVCrateUtils::addToCrate(current, item<ZVTrack>(11));
    controller.setCrate(current);
    controller.updateCrateView();
    ASSERT_TRUE(controller.summaryBar());
    EXPECT_EQ(controller.summaryBar()->crate(), current);

    // Export of the current crate, through the save panel.
    const QString exported = folder + QStringLiteral("/current.crate");
    controller.tasks().setExportSavePanel(
        [&](const QString &, const QString &) { return exported; });
    defaults().setBool(true, QStringLiteral("supressCrateExportedAlert"));
    controller.exportCrate(nullptr);
    // The controller runs the exporter itself, so the file's appearance serves as the sign that
    // the export got through.
    ZV_WAIT_UNTIL(QFileInfo::exists(exported));

    // A file import runs; a second file meanwhile is ignored, a dialog import is not.
    const QString first = folder + QStringLiteral("/first.crate");
    const QString second = folder + QStringLiteral("/second.crate");
    const QString third = folder + QStringLiteral("/third.crate");
    // Two tracks to check against the store keep this import busy while the next calls are made;
    // the second and third files are empty and need no such check.
    writeFixture(first, {{"name", "First"},
                         {"items", QJsonArray{QJsonObject{{"id", trackIds[0]}},
                                              QJsonObject{{"id", trackIds[1]}}}}});
    writeFixture(second, {{"name", "Second"}, {"items", QJsonArray{}}});
    writeFixture(third, {{"name", "Third"}, {"items", QJsonArray{}}});
    controller.importCrateFromFile(first);
    // A QPointer turns null when its object is deleted, so the test would notice if a later call
    // destroyed the running import.
    QPointer<ZVCrateImportController> kept = controller.crateImportController();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isRunning());
    controller.importCrateFromFile(second);
    // The same importer is still in place, so the second file did not replace the first one's
    // task.
    EXPECT_EQ(controller.crateImportController(), kept.data());
    EXPECT_FALSE(crateNamed(QStringLiteral("Second")));
    chosenFile = third;
    controller.importCrate(nullptr);
    ZV_WAIT_UNTIL(crateNamed(QStringLiteral("Third")));
    // The import from the dialog has an importer of its own and leaves the one for files where it
    // was.
    EXPECT_EQ(controller.crateImportController(), kept.data());
    ZV_WAIT_UNTIL(!kept->isRunning());
    EXPECT_EQ(entriesOf(crateNamed(QStringLiteral("First"))).size(), 2);
    // The same file that was ignored before is taken now that the first import has ended, so it
    // was refused for its timing and not for its contents.
    controller.importCrateFromFile(second);
    ZV_WAIT_UNTIL(crateNamed(QStringLiteral("Second")));

    // Files opened together are imported each in turn, even while the first one's items are
    // being checked.
    const QString fourth = folder + QStringLiteral("/fourth.crate");
    const QString fifth = folder + QStringLiteral("/fifth.crate");
    writeFixture(fourth, {{"name", "Fourth"},
                          {"items", QJsonArray{QJsonObject{{"id", trackIds[2]}},
                                               QJsonObject{{"id", trackIds[3]}}}}});
    writeFixture(fifth,
                 {{"name", "Fifth"}, {"items", QJsonArray{QJsonObject{{"id", trackIds[4]}}}}});
    // The crate "Second" can appear before its import has ended, so the next step waits for an
    // idle importer.
    ZV_WAIT_UNTIL(!controller.crateImportController()->isRunning());
    controller.tasks().importCrateFromFiles({fourth, fifth});
    // Both conditions are needed: the first alone could hold before the crate's items are in, and
    // the second alone could hold before the last file has started.
    ZV_WAIT_UNTIL(crateNamed(QStringLiteral("Fifth"))
                  && !controller.crateImportController()->isRunning());
    EXPECT_EQ(entriesOf(crateNamed(QStringLiteral("Fourth"))).size(), 2);
    EXPECT_EQ(entriesOf(crateNamed(QStringLiteral("Fifth"))).size(), 1);
    // The shared controller must let go of a crate that belongs to this test's store.
    controller.setCrate(nullptr);
}

// A crate file naming one track over and over asks the store for it once; one of more items
// than an import takes imports the first ones, after telling the user. The file is read on a
// worker: nothing is made before the call returns.
TEST_F(CrateFilesTest, ImportAsksOncePerItemAndStopsAtTheLimit)
{
    QJsonArray repeated;
    for (int i = 0; i < 40; ++i)
        repeated.append(QJsonObject{{"id", trackIds[0]}, {"format", "wav"}});
    const QString path = folder + QStringLiteral("/repeated.crate");
    writeFixture(path, {{"name", "Repeated"}, {"items", repeated}});
    store().clearRequests();
    {
        // Written out instead of calling importFrom, because the check between the call and the
        // wait is the point here.
        ZVCrateImportController importer;
        importer.setDialogRunner(dialogRecorder());
        importer.importCrateFromFile(path);
        EXPECT_FALSE(crateNamed(QStringLiteral("Repeated")));
        ZV_WAIT_UNTIL(importer.isDone());
    }
    // The forty equal lines give one entry in the crate.
    EXPECT_EQ(entriesOf(crateNamed(QStringLiteral("Repeated"))),
              QStringList{QStringLiteral("%1 wav").arg(trackIds[0])});
    // Counts the requests that carry the identifier in their path or query, wherever it stands, so
    // the test does not depend on the form of the request.
    int asked = 0;
    for (const auto &request : store().requests())
        asked += int(QString(request.path + request.query).contains(QString::number(trackIds[0])));
    EXPECT_EQ(asked, 1);
    // The repeats are merged silently: they are not listed as items that failed to come in.
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(alerts.empty());

    QJsonArray many;
    // Five more than the limit, numbered from zero. These items have a name but no identifier, so
    // they end as not found without a question to the store, which the last check confirms.
    for (qsizetype i = 0; i < ZVCrateImportController::kMaxImportItems + 5; ++i)
        many.append(QJsonObject{{"name", QStringLiteral("Unknown %1").arg(i)}});
    const QString manyPath = folder + QStringLiteral("/many.crate");
    writeFixture(manyPath, {{"name", "Many"}, {"items", many}});
    store().clearRequests();
    importFrom(manyPath);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Crate import limit reached"));
    // The alert gives the number of items in the file, not the number that will be imported.
    EXPECT_TRUE(alerts[0].informative.contains(
        QString::number(ZVCrateImportController::kMaxImportItems + 5)));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].size(), ZVCrateImportController::kMaxImportItems);
    // Numbering starts at zero, so the last item taken is the limit minus one. That shows the
    // first items were kept, in file order, and the five at the end were left out.
    EXPECT_EQ(dialogs[0].last(), QStringLiteral("Unknown %1 | Item not found in Trackmoor")
                                     .arg(ZVCrateImportController::kMaxImportItems - 1));
    EXPECT_TRUE(store().requests().isEmpty());
}

} // namespace

#include "CrateFilesTest.moc"
