#pragma once

#include "Keychain.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace zv {

// A setting whose value is a secret (a signing key): kept in the user's keyring as a generic
// password of the service, the setting's key as its account, never written to the settings
// file. A value found under the key in the user defaults (put there by a deployment, or by an
// older version) is the value as long as it is there, without asking the keyring; storing a
// value here removes it. Every keyring call runs on the keychain thread (KeychainThread).
class KeychainSetting
{
public:
    KeychainSetting(QString service, QString key);

    QString key() const { return _key; }

    // The value: the user defaults', else the keyring's (empty when neither has one). Waits
    // for the keyring (on the main thread as KeychainThread::runAndWait does).
    QByteArray value() const;
    // The same, answered later on the main thread, with how the keyring answered (NotAvailable:
    // no Secret Service; what is stored cannot be kept).
    using ValueHandler = std::function<void(const QByteArray &value, Keychain::Status status)>;
    void fetch(QObject *receiver, ValueHandler done) const;
    // Stores the value in the keyring (an empty one removes the item); on success the user
    // defaults' copy goes. Answered later on the main thread.
    using StatusHandler = std::function<void(Keychain::Status status)>;
    void store(const QByteArray &value, QObject *receiver, StatusHandler done = {}) const;

private:
    struct Lookup
    {
        QByteArray value;
        Keychain::Status status = Keychain::Success;
    };
    static Lookup lookUp(const QString &service, const QString &key);

    QString _service;
    QString _key;
};

} // namespace zv
