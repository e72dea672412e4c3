// The single instance on a private session bus: later launches (a real second process)
// hand their URLs, files and commands to the first, which keeps the name.
#include "desktop/SingleInstance.h"

#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

using zv::SingleInstance;

namespace {

// What one run of the helper came to: its exit status and what it printed to standard output.
struct Launch
{
    // Stays -1 when the helper didn't start, ran out of time or crashed. Its own statuses run from
    // 0 to 3, so -1 can't be mistaken for one of them.
    int exitCode = -1;
    QByteArray output;
};

// Runs the second-launch helper while the event loop keeps serving the first instance.
Launch launchAgain(const QStringList &arguments, const QString &workingDirectory = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(ZV_SECOND_LAUNCH));
    process.setArguments(arguments);
    // Without a folder given, the helper starts in the directory of the test itself.
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    // The helper's error output goes straight to the test's own, so output holds nothing but what
    // it printed as its answer.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    Launch launch;
    if (!process.waitForStarted(10000))
        return launch;
    // The helper talks to the first instance, which lives in this process. waitForFinished() would
    // stop the event loop here, and each side would then wait for the other.
    if (!zv::test::waitUntil([&] { return process.state() == QProcess::NotRunning; },
                             std::chrono::seconds(60))) {
        // After the kill the process is still waited for, so that it has ended before the QProcess
        // goes out of scope.
        process.kill();
        process.waitForFinished();
        return launch;
    }
    launch.output = process.readAllStandardOutput();
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    launch.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return launch;
}

// Creates a file of one byte and returns its path. The content doesn't matter, as these tests look
// only at whether and where the file exists.
QString makeFile(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return path;
}

// Each test begins with _instance as the first instance on the session bus. Its signals are
// gathered in the members below, so a test acts as a later launch or as a bus client, waits, and
// then compares what was gathered.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal check: if the name can't be taken, the test body is skipped, since there would
        // be no first instance to hand anything to.
        ASSERT_EQ(_instance.start(), SingleInstance::Primary);
        // The lists only grow during a test, so they also reveal a signal that came twice or was
        // not expected.
        QObject::connect(&_instance, &SingleInstance::urlsReceived,
                         [this](const QStringList &urls) { _urls << urls; });
        QObject::connect(&_instance, &SingleInstance::filesReceived,
                         [this](const QStringList &files) { _files << files; });
        QObject::connect(&_instance, &SingleInstance::activationRequested,
                         [this] { ++_activations; });
        QObject::connect(&_instance, &SingleInstance::searchRequested,
                         [this](const QString &text) { _searches << text; });
        QObject::connect(&_instance, &SingleInstance::serviceURLRequested,
                         [this](const QString &text) { _serviceURLs << text; });
    }

    // Calls the instance directly from another connection, skipping the client's sorting.
    QDBusMessage callDirectly(const QString &method, const QVariantList &arguments)
    {
        // Qt returns the existing connection when the name "peer" is already in use, so repeated
        // calls share one. The test that uses it closes it at its end.
        QDBusConnection peer
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer"));
        QDBusMessage call = QDBusMessage::createMethodCall(SingleInstance::kServiceName,
                                                           SingleInstance::kObjectPath,
                                                           SingleInstance::kInterfaceName, method);
        call.setArguments(arguments);
        // The call must not block, because the instance that answers it runs in this same thread.
        // If no answer comes in time, reply() gives an invalid message, which is neither a reply
        // nor an error and so fails the checks of the callers.
        QDBusPendingCall pending = peer.asyncCall(call);
        EXPECT_TRUE(zv::test::waitUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    // The unique bus name of whoever holds the service name. Tests compare it with this process's
    // own baseService() to show that a later launch didn't take the name away.
    QString ownerOfName() const
    {
        return QDBusConnection::sessionBus().interface()->serviceOwner(
            SingleInstance::kServiceName);
    }

    SingleInstance _instance;
    QStringList _urls;
    QStringList _files;
    QStringList _searches;
    QStringList _serviceURLs;
    int _activations = 0;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverUrlsAndFilesAndExits)
{
    const QString folder = zv::test::makeScratchFolder();
    const QString crate = makeFile(folder, QStringLiteral("Friday.crate"));
    const QString mp3 = makeFile(folder, QStringLiteral("track one.mp3"));
    const QString relative = makeFile(folder, QStringLiteral("relative.eml"));
    QDir(folder).mkdir(QStringLiteral("a folder"));
    const QString appUrl = QStringLiteral("x-com-quillfen-zarvel://release/123");
    const QString webLink
        = QStringLiteral("https://www.trackmoor.test/en-US/html/content/chart/detail/42");

    // Of these ten arguments, two come out as URLs and three as files: the crate, the file URL
    // turned into a plain path, and relative.eml, resolved against the helper's working directory.
    // The missing file, the folder, the two other schemes and the option are dropped without
    // failing the hand-over.
    const Launch launch = launchAgain(
        {appUrl, crate, QUrl::fromLocalFile(mp3).toString(), QStringLiteral("relative.eml"),
         webLink, QStringLiteral("/no/such/file.crate"), folder + QStringLiteral("/a folder"),
         QStringLiteral("javascript:alert(1)"), QStringLiteral("ftp://host/file"),
         QStringLiteral("--option")},
        folder);

    EXPECT_EQ(launch.exitCode, SingleInstance::HandedOff) << launch.output.constData();
    // The helper's exit doesn't promise that both signals have been seen, so the lists are waited
    // for before they are compared.
    ZV_WAIT_UNTIL(_urls.size() == 2 && _files.size() == 3);
    EXPECT_EQ(_urls, QStringList({appUrl, webLink}));
    EXPECT_EQ(_files, QStringList({crate, mp3, relative}));
    // With something to open, the separate request to come forward isn't sent.
    EXPECT_EQ(_activations, 0);
    EXPECT_EQ(ownerOfName(), QDBusConnection::sessionBus().baseService());
}

TEST_F(SingleInstanceTest, SecondLaunchWithNothingToOpenBringsTheFirstForward)
{
    // Two ways to have nothing to open: no arguments at all, and arguments that are all rejected.
    // Both must end in an activation and still count as handed over.
    for (const QStringList &arguments :
         {QStringList(), QStringList({QStringLiteral("/no/such/file"),
                                      QStringLiteral("mailto:someone@example.test")})}) {
        // The counter runs on over both turns, so each turn is measured against its own start.
        const int before = _activations;
        const Launch launch = launchAgain(arguments);
        EXPECT_EQ(launch.exitCode, SingleInstance::HandedOff) << launch.output.constData();
        ZV_WAIT_UNTIL(_activations == before + 1);
    }
    EXPECT_TRUE(_urls.isEmpty());
    EXPECT_TRUE(_files.isEmpty());
    EXPECT_EQ(ownerOfName(), QDBusConnection::sessionBus().baseService());
}

TEST_F(SingleInstanceTest, AnotherInstanceInTheSameSessionFindsTheNameTaken)
{
    // A connection of its own makes this a rival on the bus. On the shared connection the bus
    // would see the same owner asking for its own name again.
    QDBusConnection other
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    {
        SingleInstance second(other, SingleInstance::kServiceName);
        EXPECT_EQ(second.start(), SingleInstance::AlreadyRunning);
        // Asking again must give the same answer and must not disturb the first instance.
        EXPECT_EQ(second.start(), SingleInstance::AlreadyRunning);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    EXPECT_EQ(ownerOfName(), QDBusConnection::sessionBus().baseService());
}

TEST_F(SingleInstanceTest, ScriptingCommandsReachTheHandlerWithTheirReply)
{
    QList<QPair<QString, QStringList>> handled;
    // Only "get URL" is given a text to return. Seeing "opened" in the helper's output therefore
    // proves that the handler's reply travels all the way back.
    _instance.setCommandHandler([&](const QString &name, const QStringList &arguments) {
        handled.append({name, arguments});
        return name == QLatin1String("get URL") ? QStringLiteral("opened") : QString();
    });

    struct Case
    {
        QStringList arguments; // after "--command"
        int exitCode;
        QByteArray reply;
    };
    const QString searchUrl
        = QStringLiteral("x-com-quillfen-zarvel://search?q=deep%20house&type=label");
    // The first four must reach the handler and the last four must not. A name with a space, such
    // as "play next", travels as one argument, and the search text keeps its leading space and its
    // line break.
    const QList<Case> cases = {
        {{QStringLiteral("play")}, SingleInstance::HandedOff, ""},
        {{QStringLiteral("play next")}, SingleInstance::HandedOff, ""},
        {{QStringLiteral("search"), QStringLiteral(" deep house\n")},
         SingleInstance::HandedOff,
         ""},
        {{QStringLiteral("get URL"), searchUrl}, SingleInstance::HandedOff, "opened"},
        // refused before the handler sees them
        {{QStringLiteral("rm -rf /")}, SingleInstance::HandOffFailed, ""},
        {{QStringLiteral("buy"), QStringLiteral("extra")}, SingleInstance::HandOffFailed, ""},
        {{QStringLiteral("search")}, SingleInstance::HandOffFailed, ""},
        {{QStringLiteral("get URL"), QStringLiteral("file:///etc/passwd")},
         SingleInstance::HandOffFailed,
         ""},
    };
    for (const Case &c : cases) {
        const Launch launch = launchAgain(QStringList(QStringLiteral("--command")) << c.arguments);
        EXPECT_EQ(launch.exitCode, c.exitCode) << c.arguments.join(QLatin1Char('|')).toStdString();
        // The helper prints the reply line for refused commands too. With the line break included,
        // an empty expected reply matches only if nothing follows "reply: ".
        EXPECT_TRUE(launch.output.contains(QByteArray("reply: " + c.reply + "\n")))
            << launch.output.constData();
    }

    // Fatal, because the lines below index the list. Four entries from eight launches also show
    // that the refused ones never got to the handler.
    ASSERT_EQ(handled.size(), 4);
    EXPECT_EQ(handled[0], qMakePair(QStringLiteral("play"), QStringList()));
    EXPECT_EQ(handled[1], qMakePair(QStringLiteral("play next"), QStringList()));
    EXPECT_EQ(handled[2],
              qMakePair(QStringLiteral("search"), QStringList({QStringLiteral(" deep house\n")})));
    EXPECT_EQ(handled[3], qMakePair(QStringLiteral("get URL"), QStringList({searchUrl})));
}

TEST_F(SingleInstanceTest, TheReceiverChecksWhatArrivesWhateverTheSender)
{
    const QString folder = zv::test::makeScratchFolder();
    const QString file = makeFile(folder, QStringLiteral("a.crate"));

    QDBusMessage reply = callDirectly(
        QStringLiteral("OpenURLs"),
        {QStringList({QStringLiteral("x-com-quillfen-zarvel://crate/ab-12"),
                      QStringLiteral("file:///etc/passwd"), QStringLiteral("http://"),
                      QStringLiteral("javascript:alert(1)"), QStringLiteral("http://host/x")})});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ZV_WAIT_UNTIL(!_urls.isEmpty());
    EXPECT_EQ(_urls, QStringList({QStringLiteral("x-com-quillfen-zarvel://crate/ab-12"),
                                  QStringLiteral("http://host/x")}));

    struct Refused
    {
        const char *method;
        QVariantList arguments;
    };
    // Each entry is a good file, accepted on its own further down, so it is the list that gets
    // refused and not an entry.
    QStringList tooMany;
    for (int i = 0; i < 300; ++i)
        tooMany << file;
    // Here nothing usable is left, or the input is too large, so the whole call fails. The
    // relative name is refused although the helper could send one: the helper resolves it first,
    // and the receiver can't know the sender's directory.
    const QList<Refused> refused = {
        {"OpenFiles",
         {QStringList(
             {QStringLiteral("a.crate"), folder, folder + QStringLiteral("/missing.crate")})}},
        {"OpenFiles", {tooMany}},
        {"OpenURLs", {QStringList({QStringLiteral("mailto:x@example.test")})}},
        {"ServiceOpenURL", {QStringLiteral("not a url at all")}},
        {"ServiceSearch", {QString(10000, QLatin1Char('a'))}},
    };
    for (const Refused &r : refused) {
        reply = callDirectly(QString::fromLatin1(r.method), r.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << r.method;
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << r.method;
    }

    reply = callDirectly(QStringLiteral("OpenFiles"), {QStringList({file})});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    reply = callDirectly(QStringLiteral("ServiceSearch"), {QStringLiteral("deep house")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // The space and line break around the address are trimmed before it is announced, unlike the
    // search text of a scripting command, which arrives as sent.
    reply = callDirectly(QStringLiteral("ServiceOpenURL"),
                         {QStringLiteral(" x-com-quillfen-zarvel://crate/ab-12\n")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    ZV_WAIT_UNTIL(!_files.isEmpty() && !_searches.isEmpty() && !_serviceURLs.isEmpty());
    EXPECT_EQ(_files, QStringList({file}));
    EXPECT_EQ(_searches, QStringList({QStringLiteral("deep house")}));
    EXPECT_EQ(_serviceURLs, QStringList({QStringLiteral("x-com-quillfen-zarvel://crate/ab-12")}));
    // Still the two from the first call: the refused list added nothing, and an address sent to
    // ServiceOpenURL is announced by its own signal.
    EXPECT_EQ(_urls.size(), 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
}

} // namespace
