// The preferences window on a desktop without a keyring (no Secret Service on the bus): what
// the user types in a secret's field is not kept, and the pane says so under the field.
#include "ZVPreferencesController.h"

#include "ArtworkTaggerResources.h"

#include "foundation/UserDefaults.h"

#include "platform/desktop/KeyringSession.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const auto *const g_guard
    = testing::AddGlobalTestEnvironment(new zv::test::NoSecretServiceEnvironment);

// The note shown under the field (the label that follows it in the pane's form).
QLabel *noteUnder(QLineEdit *field, const QString &name = {})
{
    if (!name.isEmpty())
        return field->window()->findChild<QLabel *>(name);
    const QList<QLabel *> labels = field->parentWidget()->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->isVisible() && label->text().contains(QStringLiteral("keyring")))
            return label;
    }
    return nullptr;
}

} // namespace

TEST(PreferencesWithoutKeyring, TypedSecretsAreNotKeptAndThePaneSaysSo)
{
    ASSERT_TRUE(zv::test::onPrivateSessionBus());
    zvInitArtworkTaggerResources();
    ASSERT_TRUE(zv::UserDefaults::standard().registerDefaultsFromResource());
    ZVPreferencesController &controller = ZVPreferencesController::sharedInstance();
    QMainWindow *window = controller.window();

    const struct
    {
        QString pane;
        const char *field;
        const char *note; // the note's object name; none: found beside the field
        const char *screenshot;
    } cases[] = {
        {ZVGeneralToolbarItemIdentifier, "passwordField", "keychainNote",
         "preferences-general-without-keyring"},
        {ZVCratesToolbarItemIdentifier, "crateSharingKey", nullptr,
         "preferences-crates-without-keyring"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        controller.showWindowWithItem(c.pane);
        ZV_WAIT_UNTIL(window->isVisible());
        auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
        QTest::keyClick(field, Qt::Key_Return);
        QLabel *note = nullptr;
        ZV_WAIT_UNTIL((note = noteUnder(field, c.note ? QString::fromLatin1(c.note) : QString()))
                      && note->isVisible());
        EXPECT_TRUE(note->text().contains(QStringLiteral("not kept"))) << note->text().toStdString();
        zv::test::spinEventLoop(std::chrono::milliseconds(100));
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(zv::test::screenshotFolder() + u'/'
                              + QString::fromLatin1(c.screenshot) + QStringLiteral(".png")));
    }
    // Nothing went to the settings file instead.
    ASSERT_TRUE(zv::UserDefaults::standard().synchronize());
    EXPECT_EQ(zv::test::filesContaining(zv::test::temporaryHome(),
                                        QByteArrayLiteral("0123456789abcdef0123456789abcdef01")),
              QStringList());
}
