#pragma once

#include <QPointer>

class QDialog;
class QWidget;

// The one-time invitation to the mailing list: a small window that offers to open the
// sign-up page ("mailingListUrl") in the web browser. It deletes itself when closed.
class ZVMailingListController
{
public:
    // Shows the window (not modal) and answers it.
    static QDialog *show(QWidget *parent = nullptr);
};
