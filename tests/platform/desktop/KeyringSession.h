#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable strings in test failure messages.
inline void PrintTo(const QString &string, std::ostream *os)
{
    *os << '"' << string.toStdString() << '"';
}

namespace zv::test {

// True when CTest runs this binary on a session bus of its own (zv_add_bus_test).
bool onPrivateSessionBus();
// Whether a Secret Service owns its name on the session bus (activation is not asked for).
bool secretServiceRunning();

// A gnome-keyring daemon of this test binary on its private session bus, with the
// "login" keyring created from a password given on stdin: the default keyring, unlocked.
// Refuses to start off a private bus or when a Secret Service runs there already, so no
// test ever touches a real keyring. Register once per binary:
//   testing::AddGlobalTestEnvironment(new zv::test::KeyringEnvironment);
class KeyringEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};

// The password that unlocks the test keyring (a test value, not a secret).
QByteArray keyringPassword();
// Locks the default keyring of the test daemon, so that the next read asks for the password
// at the desktop's unlock prompt. With a display, the prompt (activated by the bus) is shown
// there: the bus is told the display first. Whether the keyring is locked now.
bool lockDefaultKeyring();

// For the binaries that must find no Secret Service: fails unless on a private bus
// (or on none at all) where no Secret Service runs.
class NoSecretServiceEnvironment : public testing::Environment
{
public:
    void SetUp() override;
};

// An item as secret-tool, the independent client, lists it.
struct SecretToolItem
{
    QString label;
    QMap<QString, QString> attributes; // filled in when the search found one item only
    QByteArray secret;
};

// Runs secret-tool with the arguments (and input on stdin); its exit code.
int secretTool(const QStringList &arguments, QByteArray *out = nullptr,
               const QByteArray &input = {});
// The items that match the attributes, secrets loaded (secret-tool search --all).
QList<SecretToolItem> secretToolSearch(const QMap<QString, QString> &attributes);

// Every file below root with its content (hidden ones included).
QMap<QString, QByteArray> filesBelow(const QString &root);
// The files below root whose content contains needle.
QStringList filesContaining(const QString &root, const QByteArray &needle);

} // namespace zv::test
