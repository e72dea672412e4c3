// A second launch of the real program hands its URL to the running one and exits.
#include "desktop/SingleInstance.h"
#include "foundation/UserDefaults.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Both launches get this. Starting from the system environment keeps the session bus address, so
// they meet on the same bus; the logging rule turns on the messages the test reads.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zv.application.info=true"));
    return environment;
}

// Asks the bus and not the process, so it tells whether the name is already taken. The interface
// is null without a bus connection, which counts as not running.
bool instanceIsRunning()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(zv::SingleInstance::kServiceName).value();
}

} // namespace

TEST(SecondLaunch, HandsItsURLToTheRunningInstanceAndExits)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    // An instance left from elsewhere would receive the URL in place of `first`.
    ASSERT_FALSE(instanceIsRunning());
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    ASSERT_TRUE(store.isRunning());
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    defaults.setString(store.baseUrl(), QStringLiteral("defaultUrl"));
    defaults.setString(store.baseUrl(), QStringLiteral("apiUrl"));
    defaults.setBool(true, QStringLiteral("userHasAgreedLicense"));
    defaults.setBool(true, QStringLiteral("hasSeenWelcome"));
    // The launched processes read these settings for themselves, so they must be written out
    // before the first start.
    ASSERT_TRUE(defaults.synchronize());

    QProcess first;
    first.setProcessEnvironment(programEnvironment());
    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(QStringLiteral(ZARVEL_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted());
    // A started process is not enough: until it holds the bus name, a second launch would find
    // nobody to hand its URL to.
    ASSERT_TRUE(zv::test::waitUntil([] { return instanceIsRunning(); }, std::chrono::seconds(60)))
        << first.readAllStandardError().toStdString();

    const QString url = QStringLiteral("x-com-quillfen-zarvel://crate/share123?token=private");
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(QStringLiteral(ZARVEL_EXECUTABLE), {url});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    QByteArray log;
    const bool received = zv::test::waitUntil(
        [&] {
            // Each read drains the channel, so the pieces are collected until the message has
            // arrived.
            log += first.readAllStandardError();
            return log.contains("openURLs");
        },
        std::chrono::seconds(30));
    // Ended before the assertion, which leaves the test at once when it fails.
    first.kill();
    first.waitForFinished();
    ASSERT_TRUE(received) << log.toStdString();
    EXPECT_TRUE(log.contains("x-com-quillfen-zarvel://crate/share123")) << log.toStdString();
    // The query of a handed-over URL is never logged.
    EXPECT_FALSE(log.contains("private"));
}
