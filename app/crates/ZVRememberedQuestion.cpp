// Asks a question whose answer the user may keep, or answers it from the kept answer.

#include "ZVRememberedQuestion.h"

#include "AppControllerInterface.h"

#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

bool ZVRememberedQuestion::ask(const QString &message, const QString &yes, const QString &no,
                               const QString &information) const
{
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // This key only says that an answer exists; the answer itself is under answerKey. A kept no is
    // therefore keptKey true with answerKey false.
    if (defaults.boolForKey(keptKey))
        return answerKey.isEmpty() || defaults.boolForKey(answerKey);
    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(message);
    if (!information.isEmpty())
        alert.setInformativeText(information);
    const int yesButton = alert.addButton(yes);
    alert.addButton(no);
    alert.setShowsSuppressionButton(true);
    // Only the yes button counts as a yes; any other result of the alert is a no.
    const bool answer = alert.runModal(ZVApplication::mainWindow()) == yesButton;
    // An unticked box writes nothing, so the question comes up again.
    if (alert.isSuppressionChecked() && (answer || keepsNo)) {
        defaults.setBool(true, keptKey);
        if (!answerKey.isEmpty())
            defaults.setBool(answer, answerKey);
    }
    return answer;
}
