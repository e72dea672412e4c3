/*
 * Reads the licence from the application's resources and asks the user to agree to it. runModal()
 * passes the text to the presenter when one is set and returns its answer; otherwise it runs its
 * own dialog and blocks until that closes. The about window shows the same text through
 * licenseText().
 */
#include "ZVLicenseWindowController.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

QString ZVLicenseWindowController::licenseText()
{
    QFile file(QStringLiteral(":/License.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool ZVLicenseWindowController::runModal(QWidget *parent)
{
    const QString text = licenseText();
    if (_presenter)
        return _presenter(text);

    // Lives on the stack, and everything made below is its child, so all of it goes when the
    // method returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("licenseWindow"));
    dialog.setWindowTitle(QObject::tr("License Agreement"));
    dialog.resize(560, 460);
    auto *layout = new QVBoxLayout(&dialog);
    auto *licenseTextView = new QTextBrowser(&dialog);
    licenseTextView->setOpenLinks(false);
    licenseTextView->setHtml(text);
    layout->addWidget(licenseTextView);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *agree = buttons->addButton(QObject::tr("Agree"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QObject::tr("Decline"), QDialogButtonBox::RejectRole);
    agree->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Agree alone gives true; Decline, Escape and closing the window all count as a refusal.
    return dialog.exec() == QDialog::Accepted;
}
