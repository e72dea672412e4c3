#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The one-time invitation to the mailing list: a modal alert with an editable address field
// (empty: there is no address book to fill it from). "Join" with an address sends one GET
// to the "mailingListUrl" template with the address in place of its "%@"; the answer is not
// read and a failure is only logged.
class ZVMailingListController
{
public:
    // Shows the prompt (modal) and, on "Join" with an address, starts the request.
    static void show(QWidget *parent = nullptr);
    // Starts the request for the address in the background; false when the template is not
    // an http(s) URL with a "%@" or the address is empty.
    static bool joinListUsingEmail(const QString &address);
    // The template with "%@" replaced by the address escaped as a URL argument; empty when
    // the template is not usable.
    static QUrl joinURL(const QString &urlTemplate, const QString &address);
};
