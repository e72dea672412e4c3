/*
 * Checks how alerts are answered, remembered and suppressed. Most runs put a callback in place of
 * the dialog through a scoped presenter, which returns the button code and may tick the
 * suppression box; one test drives the real message box from a timer. Remembered answers live in
 * the shared standard defaults, so the tests clear the keys they depend on before running an
 * alert.
 */
#include "ui/Alert.h"

#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace zv;

TEST(Alert, SuppressedAlertIsSkippedWithTheRememberedAnswer)
{
    // These defaults outlive a single test, so a suppression flag left by an earlier run would
    // skip the first alert and leave the counter at 0.
    UserDefaults &defaults = UserDefaults::standard();
    defaults.removeObjectForKey("testAlertSuppress");
    defaults.removeObjectForKey("testAlertAnswer");
    int shown = 0;
    const AlertPresenter scope([&](Alert &alert, QWidget *) {
        ++shown;
        EXPECT_TRUE(alert.showsSuppressionButton());
        // Ticking the box is what makes the run store both the flag and the answer under the two
        // keys.
        alert.setSuppressionChecked(true);
        return int(Alert::SecondButton);
    });

    Alert alert;
    alert.addButton("Add");
    alert.addButton("Skip");
    EXPECT_EQ(Alert::runSuppressible(alert, "testAlertSuppress", "testAlertAnswer"), Alert::SecondButton);
    EXPECT_TRUE(defaults.boolForKey("testAlertSuppress"));

    // A fresh alert carries no state from the first, so the second answer can come only from the
    // defaults.
    Alert again;
    again.addButton("Add");
    again.addButton("Skip");
    EXPECT_EQ(Alert::runSuppressible(again, "testAlertSuppress", "testAlertAnswer"), Alert::SecondButton);
    EXPECT_EQ(shown, 1);
}

TEST(Alert, WithoutARememberedAnswerTheConfirmingOneIsTaken)
{
    UserDefaults &defaults = UserDefaults::standard();
    // The flag is set with no answer stored and no answer key passed, which leaves the first
    // button as the result.
    defaults.setBool(true, "testConfirmSuppress");
    const AlertPresenter scope([](Alert &, QWidget *) -> int {
        ADD_FAILURE() << "a suppressed alert was shown";
        return Alert::SecondButton;
    });
    Alert alert;
    alert.addButton("Delete");
    alert.addButton("Cancel");
    EXPECT_EQ(Alert::runSuppressible(alert, "testConfirmSuppress"), Alert::FirstButton);
    defaults.removeObjectForKey("testConfirmSuppress");
}

TEST(Alert, TheRealDialogShowsTheBoxAndAnswersByButton)
{
    UserDefaults::standard().removeObjectForKey("dialogSuppress");
    QString boxTitle;
    // The timer is queued before the modal call blocks, and fires inside the dialog's own event
    // loop.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxTitle = box->checkBox() ? box->checkBox()->text() : QString();
        box->checkBox()->setChecked(true);
        for (QAbstractButton *button : box->buttons()) {
            // "Quit" was added second, so clicking it must come back as SecondButton whatever
            // order the platform lays the buttons out in.
            if (button->text() == "Quit")
                button->click();
        }
    });
    Alert alert;
    alert.setMessageText("Downloads in progress. Quit anyway?");
    alert.addButton("Cancel");
    alert.addButton("Quit");
    EXPECT_EQ(Alert::runSuppressible(alert, "dialogSuppress"), Alert::SecondButton);
    EXPECT_EQ(boxTitle, "Do not ask me again");
    EXPECT_TRUE(UserDefaults::standard().boolForKey("dialogSuppress"));

    // A notice titles its box in its own words.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxTitle = box->checkBox() ? box->checkBox()->text() : QString();
        // No button was added to this notice, yet the box has one to click and it counts as
        // FirstButton.
        box->buttons().first()->click();
    });
    Alert notice;
    notice.setMessageText("The following items in your crates have been replaced.");
    notice.setShowsSuppressionButton(true);
    notice.setSuppressionButtonTitle("Do not inform me again");
    EXPECT_EQ(notice.runModal(), Alert::FirstButton);
    EXPECT_EQ(boxTitle, "Do not inform me again");
    EXPECT_FALSE(notice.isSuppressionChecked());
}

TEST(Alert, TheNewestPresenterAnswersAndTheOneBeforeItAgainOnceItGoes)
{
    QStringList answeredBy;
    // The name is captured by value, because the returned callback outlives this call; the list is
    // shared by reference.
    const auto answering = [&answeredBy](const char *name) {
        return [&answeredBy, name](Alert &, QWidget *) {
            answeredBy.append(QString::fromLatin1(name));
            return int(Alert::FirstButton);
        };
    };
    // The optional lets this presenter be ended by hand, before a newer one that is still in
    // scope.
    std::optional<AlertPresenter> outer(std::in_place, answering("outer"));
    Alert alert;
    alert.runModal();
    {
        const AlertPresenter inner(answering("inner"));
        alert.runModal();
    }
    alert.runModal();
    // One that goes out of turn leaves the newest answering.
    const AlertPresenter last(answering("last"));
    outer.reset();
    alert.runModal();
    EXPECT_EQ(answeredBy, QStringList({"outer", "inner", "outer", "last"}));
}
