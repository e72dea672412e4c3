#pragma once

#include <QString>

// A two-button question the user may answer once for all by ticking the alert's box: the
// answer is then kept in the user defaults and given from there without asking again.
struct ZVRememberedQuestion
{
    // Set once an answer is kept; the kept answer (none: a kept answer is a yes).
    QString keptKey;
    QString answerKey;
    // Whether a no is kept too; when not, a no with the box ticked asks again next time.
    bool keepsNo = true;

    // The kept answer, or the one given now to the alert over the main window: the message
    // (and information, if any) with the buttons yes and no, the yes first.
    bool ask(const QString &message, const QString &yes, const QString &no,
             const QString &information = QString()) const;
};
