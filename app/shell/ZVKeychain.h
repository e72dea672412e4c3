#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

// The store account password, kept as one generic password of the application in the
// user's keyring (service and account both "Zarvel"; the data is the password in UTF-8).
// The one place that reads and writes it.
//
// One instance is the shared one: constructing a keychain object makes it the shared
// instance, and sharedInstance() creates one when there is none. The property
// "password" is observable through passwordChanged(), sent after a new password was
// stored. Reads and writes are serialised on the object's own lock.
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

Q_SIGNALS:
    void passwordChanged();

private:
    mutable QMutex _lock;
};
