// The application controller's parts, each on its own against a host of the test's: what they
// do with the host's window, player and actions.
#include "AppServices.h"
#include "ZVMainWindow.h"
#include "ZVSoftwareUpdater.h"

#include "AppControllerInterface.h"
#include "ZVStoreStack.h"

#include "ZVPerformer.h"
#include "ZVPlayerNotifications.h"
#include "ZVTrack.h"

#include "desktop/MediaPlayerService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/Responder.h"

#include "app/shell/ShellTestSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

} // namespace

// The services register the application while they stand, and take away only what is still
// theirs: an application registered after them keeps its place when they go.
TEST(AppServices, TheyRegisterTheApplicationAndRemoveOnlyWhatIsStillTheirs)
{
    QObject owner;
    {
        TestAppController first;
        AppServices services(first, first, owner, nullptr);
        services.installServices();
        EXPECT_EQ(AppControllerInterface::shared(), &first);
        EXPECT_EQ(zv::ResponderChain::applicationDelegate(), &first);
    }
    EXPECT_EQ(AppControllerInterface::shared(), nullptr);
    EXPECT_EQ(zv::ResponderChain::applicationDelegate(), nullptr);

    TestAppController first;
    auto services = std::make_unique<AppServices>(first, first, owner, nullptr);
    services->installServices();
    TestAppController second;
    zv::ResponderChain::setApplicationDelegate(&second);
    ASSERT_EQ(AppControllerInterface::shared(), &second);
    services.reset();
    EXPECT_EQ(AppControllerInterface::shared(), &second);
    EXPECT_EQ(zv::ResponderChain::applicationDelegate(), &second);
    zv::ResponderChain::setApplicationDelegate(nullptr);
}
