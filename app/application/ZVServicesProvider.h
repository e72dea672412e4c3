#pragma once

#include <QString>

// The two desktop Services: search the store for a text selected elsewhere, and open a
// selected text as a URL. Delivered on the main thread.
class ZVServicesProvider
{
public:
    // The error text for a call without text ("" when it may go on); the instance answers it
    // as the call's D-Bus error.
    static QString check(const QString &service, const QString &text);

    static void search(const QString &text);
    // A store object opens in the browser and nothing more; an application crate link
    // imports the crate; any other web link goes to the user's browser. It knows no
    // "search" host and does not bring the main window forward. Waits for the store's
    // configuration when it has not loaded yet.
    static void openURL(const QString &text);
};
