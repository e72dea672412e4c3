#pragma once

#include "desktop/Keychain.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The store account password, kept as one generic password of the application in the
// user's keyring (service and account both "Zarvel"; the data is the password in UTF-8).
// The one place that reads and writes it.
//
// Every call runs on the keychain thread (zv::KeychainThread), never on the main thread: the
// keyring may first ask the user to unlock it. The asynchronous calls hand their answer to the
// main thread's event loop; the synchronous ones, called on the main thread, keep its event
// loop running (user input held back) until the answer is there.
//
// One instance is the shared one: constructing a keychain object makes it the shared
// instance, and sharedInstance() creates one when there is none. The property
// "password" is observable through passwordChanged(), sent after a new password was
// stored. Reads and writes are serialised.
class ZVKeychain : public QObject
{
    Q_OBJECT
    // For bindings: the stored password, empty when there is none.
    Q_PROPERTY(QString password READ passwordOrEmpty WRITE setPassword NOTIFY passwordChanged)

public:
    // The service and account name of the keyring item.
    static const QString kServiceName;

    explicit ZVKeychain(QObject *parent = nullptr);
    ~ZVKeychain() override;

    static ZVKeychain &sharedInstance();

    // The stored password; none when there is no item or the keyring refuses the look-up.
    std::optional<QString> password() const;
    // Stores the password (the empty string for a null or empty one) in the existing item,
    // or in a new one. A refused write is logged and changes nothing. Storing the empty
    // string is how the password is forgotten; the item is never deleted.
    void setPassword(const QString &password);

    QString passwordOrEmpty() const { return password().value_or(QString()); }

    // The same, answered later on the main thread to done, unless receiver is gone by then.
    // The status tells why there is no password: NotAvailable when no keyring (Secret
    // Service) runs on this desktop, so that nothing typed can be kept.
    using PasswordHandler = std::function<void(std::optional<QString>, zv::Keychain::Status)>;
    void fetchPassword(QObject *receiver, PasswordHandler done) const;
    using StatusHandler = std::function<void(zv::Keychain::Status)>;
    void storePassword(const QString &password, QObject *receiver, StatusHandler done = {});


Q_SIGNALS:
    void passwordChanged();

private:
    struct Lookup
    {
        std::optional<QString> password;
        zv::Keychain::Status status = zv::Keychain::Success;
    };
    static Lookup lookUp();
    static zv::Keychain::Status write(const QString &password);
};
