/*
 * Reads the badge count and the reset action from the shared download controller, and copes with
 * there being none.
 */
#include "ZVDownloadedSourceItem.h"

#include "ZVDownloadController.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

ZVDownloadedSourceItem::ZVDownloadedSourceItem()
    : ZVDownloadListSourceItem(QStringLiteral("Downloaded"), QStringLiteral("downloaded_16"))
{}

int ZVDownloadedSourceItem::listCount() const
{
    const ZVDownloadController *owner = downloadController();
    return owner ? int(owner->downloadedDownloads().size()) : 0;
}

QMenu *ZVDownloadedSourceItem::contextMenu()
{
    QMenu *menu = newContextMenu();
    QAction *reset = menu->addAction(tr("Reset Last Check Time"));
    // The lambda holds a QPointer, so if the controller is destroyed while the menu is open, the
    // action does nothing.
    QPointer<ZVDownloadController> controller = downloadController();
    connect(reset, &QAction::triggered, this, [controller] {
        if (controller)
            controller->resetLastCheckTime(nullptr);
    });
    return menu;
}
