// Generic passwords in a real gnome-keyring daemon on the binary's own session bus,
// checked against secret-tool as an independent client.
#include "desktop/Keychain.h"
#include "platform/desktop/KeyringSession.h"

#include <gtest/gtest.h>

using zv::Keychain;
using namespace zv::test;

namespace {

// Registered during static initialization, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may.
const auto *const g_keyring = testing::AddGlobalTestEnvironment(new KeyringEnvironment);

const QString kService = QStringLiteral("ZarvelKeychainTest");

class KeychainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Never near a real keyring (the environment has refused to start then).
        ASSERT_TRUE(onPrivateSessionBus());
        // The test's own name serves as the account, so tests that share one keyring and one
        // service name do not meet each other's items.
        _account = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        // The result is ignored because a missing item is the normal case. An item left over would
        // turn the first add of a test into DuplicateItem.
        Keychain::deleteGenericPassword(kService, _account);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp has failed, so the bus is checked again; otherwise this
        // delete would go to whatever session bus the caller has.
        if (onPrivateSessionBus())
            Keychain::deleteGenericPassword(kService, _account);
    }

    // Serves both as the search query and as the complete set expected on the stored item, so an
    // additional attribute fails the comparison.
    QMap<QString, QString> attributes() const
    {
        return {{QStringLiteral("service"), kService}, {QStringLiteral("account"), _account}};
    }
    // A missing item and an empty secret both give empty output; only the exit code tells them
    // apart.
    QByteArray secretToolLookup(int *exitCode = nullptr) const
    {
        QByteArray out;
        const int code = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService,
                                     QStringLiteral("account"), _account},
                                    &out);
        if (exitCode)
            *exitCode = code;
        return out;
    }

    QString _account;
};

TEST_F(KeychainTest, StoresTheBytesUnderServiceAndAccountOnly)
{
    // The characters take two, three and four bytes in UTF-8 (ä, €, 😀), so a conversion through a
    // narrower encoding would show.
    const QByteArray secret = QStringLiteral("pässwörd € 密码 😀").toUtf8();
    ASSERT_EQ(Keychain::addGenericPassword(kService, _account, secret), Keychain::Success);

    QByteArray found;
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, &found), Keychain::Success);
    EXPECT_EQ(found, secret);
    // With a null output pointer the call only answers whether the item exists.
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, nullptr), Keychain::Success);

    // secret-tool prints the stored bytes exactly: no terminating zero, no re-encoding.
    EXPECT_EQ(secretToolLookup(), secret);
    const QList<SecretToolItem> items = secretToolSearch(attributes());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().label, kService);
    EXPECT_EQ(items.first().attributes, attributes());
    EXPECT_EQ(items.first().secret, secret);
}

TEST_F(KeychainTest, UpdateReplacesTheSecretAndAddRefusesADuplicate)
{
    ASSERT_EQ(Keychain::addGenericPassword(kService, _account, "first"), Keychain::Success);
    EXPECT_EQ(Keychain::addGenericPassword(kService, _account, "second"), Keychain::DuplicateItem);
    // The refused add must leave the stored secret as it was.
    EXPECT_EQ(secretToolLookup(), "first");

    EXPECT_EQ(Keychain::updateGenericPassword(kService, _account, "third"), Keychain::Success);
    QByteArray found;
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, &found), Keychain::Success);
    EXPECT_EQ(found, "third");
    // The update has to change the item in place; a second item stored beside the first would make
    // this 2.
    EXPECT_EQ(secretToolSearch(attributes()).size(), 1);

    // An empty secret is a value of its own, not a missing item.
    EXPECT_EQ(Keychain::updateGenericPassword(kService, _account, QByteArray()), Keychain::Success);
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, &found), Keychain::Success);
    // found still held "third" before the last call, so being empty now shows that the call has
    // written to it.
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(secretToolSearch(attributes()).size(), 1);
}

TEST_F(KeychainTest, MissingItemIsNotFoundAndNothingIsCreated)
{
    // Filled beforehand to show that a failed find clears the output and leaves no stale secret in
    // it.
    QByteArray found = "left over";
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, &found), Keychain::ItemNotFound);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, nullptr), Keychain::ItemNotFound);
    // Update never falls back to creating the item; the empty search at the end would reveal one.
    EXPECT_EQ(Keychain::updateGenericPassword(kService, _account, "x"), Keychain::ItemNotFound);
    EXPECT_EQ(Keychain::deleteGenericPassword(kService, _account), Keychain::ItemNotFound);
    EXPECT_TRUE(secretToolSearch(attributes()).isEmpty());
}

TEST_F(KeychainTest, DeleteRemovesTheItem)
{
    ASSERT_EQ(Keychain::addGenericPassword(kService, _account, "gone soon"), Keychain::Success);
    EXPECT_EQ(Keychain::deleteGenericPassword(kService, _account), Keychain::Success);
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, nullptr), Keychain::ItemNotFound);
    // Starts at 0, the value that must not come back, so the check below passes only if
    // secret-tool itself reported a failure.
    int exitCode = 0;
    EXPECT_TRUE(secretToolLookup(&exitCode).isEmpty());
    EXPECT_NE(exitCode, 0);
}

TEST_F(KeychainTest, FindsAnItemStoredByAnotherClient)
{
    const QByteArray secret = QStringLiteral("Grüße aus dem Schlüsselbund").toUtf8();
    // The label differs from the one Keychain gives its own items, which is the service name. The
    // item can therefore be found only if the lookup goes by attributes and not by label.
    ASSERT_EQ(secretTool({QStringLiteral("store"), QStringLiteral("--label=other client"),
                          QStringLiteral("service"), kService, QStringLiteral("account"), _account},
                         nullptr, secret),
              0);
    QByteArray found;
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, &found), Keychain::Success);
    EXPECT_EQ(found, secret);
    EXPECT_EQ(Keychain::addGenericPassword(kService, _account, "mine"), Keychain::DuplicateItem);
    // A foreign item can be updated like one of our own, and secret-tool then reads the new secret
    // under the same attributes.
    EXPECT_EQ(Keychain::updateGenericPassword(kService, _account, "mine"), Keychain::Success);
    EXPECT_EQ(secretToolLookup(), "mine");
}

TEST_F(KeychainTest, ItemsAreToldApartByServiceAndAccount)
{
    const QString otherAccount = _account + QStringLiteral("-other");
    const QString otherService = kService + QStringLiteral("-other");
    // SetUp clears only the item for kService and _account, so the two additional ones are cleared
    // here before they are added.
    Keychain::deleteGenericPassword(kService, otherAccount);
    Keychain::deleteGenericPassword(otherService, _account);

    ASSERT_EQ(Keychain::addGenericPassword(kService, _account, "one"), Keychain::Success);
    ASSERT_EQ(Keychain::addGenericPassword(kService, otherAccount, "two"), Keychain::Success);
    ASSERT_EQ(Keychain::addGenericPassword(otherService, _account, "three"), Keychain::Success);

    // The second case shares its service with the first and the third shares its account. A lookup
    // that ignored either attribute could return the wrong secret.
    const struct
    {
        QString service;
        QString account;
        QByteArray secret;
    } cases[] = {{kService, _account, "one"},
                 {kService, otherAccount, "two"},
                 {otherService, _account, "three"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.service + QLatin1Char('/') + c.account).toStdString());
        QByteArray found;
        EXPECT_EQ(Keychain::findGenericPassword(c.service, c.account, &found), Keychain::Success);
        EXPECT_EQ(found, c.secret);
    }

    // Deleting one item must leave its neighbour with the same service in place. The item that
    // remains after the last line is removed by TearDown.
    EXPECT_EQ(Keychain::deleteGenericPassword(kService, otherAccount), Keychain::Success);
    EXPECT_EQ(Keychain::findGenericPassword(kService, _account, nullptr), Keychain::Success);
    EXPECT_EQ(Keychain::deleteGenericPassword(otherService, _account), Keychain::Success);
}

} // namespace
