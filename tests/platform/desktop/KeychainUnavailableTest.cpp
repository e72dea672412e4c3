// Without a Secret Service (a bus that cannot start one, or no bus at all) every call
// fails with NotAvailable, promptly, and nothing is written anywhere.
#include "desktop/Keychain.h"
#include "platform/desktop/KeyringSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using zv::Keychain;
using namespace zv::test;

namespace {

const auto *const g_guard = testing::AddGlobalTestEnvironment(new NoSecretServiceEnvironment);

TEST(KeychainUnavailableTest, EveryCallFailsWithNotAvailableAndWritesNothing)
{
    const QString service = QStringLiteral("ZarvelKeychainTest");
    const QString account = QStringLiteral("account");
    const QByteArray secret = QStringLiteral("nur im Schlüsselbund").toUtf8();
    const QMap<QString, QByteArray> before = filesBelow(temporaryHome());

    // Twice: a failed connection is forgotten and tried afresh, without harm.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QByteArray found = "left over";
        EXPECT_EQ(Keychain::findGenericPassword(service, account, &found), Keychain::NotAvailable);
        EXPECT_TRUE(found.isEmpty());
        EXPECT_EQ(Keychain::findGenericPassword(service, account, nullptr), Keychain::NotAvailable);
        EXPECT_EQ(Keychain::addGenericPassword(service, account, secret), Keychain::NotAvailable);
        EXPECT_EQ(Keychain::updateGenericPassword(service, account, secret),
                  Keychain::NotAvailable);
        EXPECT_EQ(Keychain::deleteGenericPassword(service, account), Keychain::NotAvailable);
    }

    EXPECT_EQ(filesBelow(temporaryHome()), before);
    EXPECT_TRUE(filesContaining(temporaryHome(), secret).isEmpty());
    EXPECT_FALSE(secretServiceRunning());
}

} // namespace
