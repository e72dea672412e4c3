// Without a session bus: the program runs as the only instance and notices are dropped,
// with no crash and no wait.
#include "desktop/DesktopNotifier.h"
#include "desktop/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using zv::SingleInstance;

TEST(DesktopBusUnavailableTest, SingleInstanceRunsAlone)
{
    SingleInstance instance;
    EXPECT_EQ(instance.start(), SingleInstance::NoBus);
    EXPECT_EQ(instance.status(), SingleInstance::NoBus);
    EXPECT_EQ(instance.handOff({QStringLiteral("x-com-quillfen-zarvel://release/1")}),
              SingleInstance::HandOffFailed);
    QString reply = QStringLiteral("unchanged");
    EXPECT_EQ(instance.sendCommand(QStringLiteral("play"), {}, &reply),
              SingleInstance::HandOffFailed);
    EXPECT_TRUE(reply.isEmpty());

    // A later launch of the program in the same state.
    QByteArray out;
    EXPECT_EQ(zv::test::runProcess(QStringLiteral(ZV_SECOND_LAUNCH),
                                   {QStringLiteral("x-com-quillfen-zarvel://release/1")}, &out),
              3)
        << out.constData();
}

TEST(DesktopBusUnavailableTest, NotifierDropsNotices)
{
    zv::DesktopNotifier notifier;
    int failures = 0;
    QObject::connect(&notifier, &zv::DesktopNotifier::notifyFailed, [&] { ++failures; });
    EXPECT_EQ(notifier.notify(QStringLiteral("Download finished"), QStringLiteral("A track"),
                              {{QStringLiteral("Type"), QStringLiteral("Download finished")}}),
              0u);
    notifier.close(1);
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(notifier.pendingCount(), 0);
    EXPECT_EQ(failures, 0);
}
