/*
 * Filters URLs by scheme before they leave the application, and tells the user when the desktop
 * could not open one. openLinkURL lets valid mailto URLs through and leaves the rest to openURL,
 * which logs and refuses what isOpenableWebURL rejects. launchURL does no filtering of its own;
 * its failure path ends in tellNotOpened.
 */
#include "ZVWorkspace.h"

#include "AppControllerInterface.h"
#include "ZVURLAdditions.h"

#include "desktop/DesktopLauncher.h"
#include "foundation/Logging.h"
#include "ui/Alert.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

bool ZVWorkspace::openURL(const QUrl &url)
{
    if (!isOpenableWebURL(url)) {
        qInfo().noquote() << zv::classLogLine(QStringLiteral("ZVWorkspace"),
                                              QStringLiteral("openURL"), QStringLiteral("refused"),
                                              zv::loggableUrl(url.toString()));
        return false;
    }
    return ZVApplication::openExternalURL(url);
}

bool ZVWorkspace::openLinkURL(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 || !url.isValid())
        return openURL(url);
    return ZVApplication::openExternalURL(url);
}

void ZVWorkspace::launchURL(const QUrl &url)
{
    // The URL is captured by value, since the answer may come after this function has returned.
    zv::DesktopLauncher::openURL(url, [url](bool done) {
        if (done)
            return;
        tellNotOpened(
            QCoreApplication::translate("ZVWorkspace", "The link could not be opened"),
            QCoreApplication::translate("ZVWorkspace",
                                        "No program on this computer opens it (no web browser "
                                        "or mail program was found). Copy the link to open it "
                                        "elsewhere:"),
            url.toDisplayString());
    });
}

void ZVWorkspace::tellNotOpened(const QString &message, const QString &information,
                                const QString &copyable)
{
    // A zero timer runs from the event loop, so the modal alert does not nest inside the caller;
    // the strings are copied for the same reason.
    QTimer::singleShot(0, QCoreApplication::instance(), [message, information, copyable] {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Warning);
        alert.setMessageText(message);
        alert.setInformativeText(information);
        QLineEdit field(copyable);
        field.setReadOnly(true);
        field.setAccessibleName(copyable);
        // Text 300 pixels wide gives a minimum of 324; text 600 wide stops at 560.
        field.setMinimumWidth(qMin(560, field.fontMetrics().horizontalAdvance(copyable) + 24));
        field.selectAll();
        alert.setAccessoryView(&field);
        alert.addButton(QCoreApplication::translate("ZVWorkspace", "OK"));
        alert.runModal(ZVApplication::mainWindow());
    });
}
