#include "ZVMailingListController.h"

#include "foundation/UserDefaults.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

QDialog *ZVMailingListController::show(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("mailingListWindow"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QObject::tr("Zarvel Mailing List"));
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QLabel(QObject::tr("Would you like to hear about new versions of Zarvel? "
                                        "Join the mailing list on our web site."),
                            dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *join = buttons->addButton(QObject::tr("Join"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QObject::tr("No Thanks"), QDialogButtonBox::RejectRole);
    join->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] {
        // Only web pages go to the desktop opener.
        const QUrl url(
            zv::UserDefaults::standard().stringForKey(QStringLiteral("mailingListUrl")));
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->show();
    return dialog;
}
