// Without a Secret Service (a bus that cannot start one, or no bus at all): there is no
// stored password, so the user is asked; writes are refused and logged; and the password
// goes nowhere else: no file, no log line.
#include "ZVKeychain.h"
#include "ZVLoginDetailsController.h"

#include "LoginPromptDriver.h"
#include "desktop/Keychain.h"
#include "foundation/UserDefaults.h"
#include "platform/desktop/KeyringSession.h"
#include "support/MessageCapture.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zv::test;

namespace {

const auto *const g_guard = testing::AddGlobalTestEnvironment(new NoSecretServiceEnvironment);

const QString kWriteRefused = QStringLiteral("[ZVKeychain] (setPassword): Keychain error %1")
                                  .arg(int(zv::Keychain::NotAvailable));

class CredentialsUnavailableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(onPrivateSessionBus());
        MessageCapture::clear();
        // The switch is on: the password would be kept, if there were a keyring.
        zv::UserDefaults::standard().setBool(true, ZVLoginDetailsController::kSavePasswordKey);
        // The settings file as it is with the switch on, before anything is compared with it.
        ASSERT_TRUE(zv::UserDefaults::standard().synchronize());
        _before = filesBelow(temporaryHome());
    }

    void TearDown() override
    {
        EXPECT_EQ(filesBelow(temporaryHome()), _before) << "something was written";
        EXPECT_FALSE(MessageCapture::anyContains(kPassword)) << "the password was logged";
        EXPECT_EQ(filesContaining(temporaryHome(), kPassword.toUtf8()), QStringList());
    }

    const QString kPassword = QStringLiteral("nirgendwo-gespeichert-€");
    MessageCapture _capture;
    QMap<QString, QByteArray> _before;
};

TEST_F(CredentialsUnavailableTest, KeychainHasNoPasswordAndLogsARefusedWrite)
{
    ZVKeychain keychain;
    QSignalSpy changed(&keychain, &ZVKeychain::passwordChanged);
    EXPECT_EQ(keychain.password(), std::nullopt);
    EXPECT_EQ(keychain.property("password").toString(), QString());

    keychain.setPassword(kPassword);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(MessageCapture::lines().contains(kWriteRefused))
        << MessageCapture::lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(keychain.password(), std::nullopt);
}

TEST_F(CredentialsUnavailableTest, PromptAsksAndAnswersTheTypedPassword)
{
    ZVLoginDetailsController controller;
    {
        LoginPromptDriver driver(typeAndLogIn(kPassword));
        EXPECT_EQ(controller.passwordByPromptingWithMessage(QStringLiteral("m"),
                                                            QStringLiteral("i"), false),
                  kPassword);
        EXPECT_EQ(driver.promptsSeen(), 1);
        EXPECT_TRUE(MessageCapture::lines().contains(kWriteRefused));
        EXPECT_FALSE(controller.inProgress());
    }

    // Nothing was kept: the next request asks again.
    LoginPromptDriver again(clickCancel());
    EXPECT_EQ(
        controller.passwordByPromptingWithMessage(QStringLiteral("m"), QStringLiteral("i"), false),
        std::nullopt);
    EXPECT_EQ(again.promptsSeen(), 1);
}

} // namespace
