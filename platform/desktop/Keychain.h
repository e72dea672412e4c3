#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

// Generic passwords in the user's keyring: a secret identified by a service name and an
// account name, kept by the Secret Service of the desktop (over libsecret). An item
// carries exactly two attributes, "service" and "account", and the service name as its
// label; its secret is the bytes given, stored as they are.
//
// Every call is synchronous and may wait on the session bus, or on the user when the
// keyring has to be unlocked first. Nothing is ever kept anywhere else: when no Secret
// Service answers, the calls fail with NotAvailable and write nothing. Secrets are never
// logged. libsecret is opened by the first call (SecretLibrary), not at start-up; when it
// cannot be, every call fails with NotAvailable as well, the reason logged once.
class Keychain
{
public:
    enum Status : int {
        Success = 0,
        ItemNotFound = 1,  // no item with that service and account
        DuplicateItem = 2, // addGenericPassword: the item exists already
        NotAvailable = 3,  // no session bus, no Secret Service on it, or no libsecret
        Locked = 4,        // the keyring stayed locked (the user did not unlock it)
        Failed = 5,        // the Secret Service refused the request for another reason
    };

    // The secret of the item into *data. With data null, only whether the item exists
    // (the keyring is not unlocked for that).
    static Status findGenericPassword(const QString &service, const QString &account,
                                      QByteArray *data);
    // A new item in the default keyring; DuplicateItem when one exists already.
    static Status addGenericPassword(const QString &service, const QString &account,
                                     const QByteArray &data);
    // Replaces the secret of the existing item (of each, should there be several).
    static Status updateGenericPassword(const QString &service, const QString &account,
                                        const QByteArray &data);
    // Removes the item (every item with that service and account).
    static Status deleteGenericPassword(const QString &service, const QString &account);

    // A short English description of a status, for log lines.
    static QString statusDescription(Status status);
};

} // namespace zv
