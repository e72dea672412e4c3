#include "ZVDownloadedSourceItem.h"

#include "ZVDownloadController.h"

#include <QAction>
#include <QMenu>

ZVDownloadedSourceItem::ZVDownloadedSourceItem()
    : ZVDownloadListSourceItem(QStringLiteral("Downloaded"), QStringLiteral("downloaded_16"))
{}

ZVDownloadedSourceItem::~ZVDownloadedSourceItem()
{
    delete _menu;
}

int ZVDownloadedSourceItem::listCount() const
{
    const ZVDownloadController *owner = downloadController();
    return owner ? int(owner->downloadedDownloads().size()) : 0;
}

QMenu *ZVDownloadedSourceItem::contextMenu()
{
    delete _menu;
    _menu = new QMenu;
    QAction *reset = _menu->addAction(tr("Reset Last Check Time"));
    QPointer<ZVDownloadController> controller = downloadController();
    connect(reset, &QAction::triggered, this, [controller] {
        if (controller)
            controller->resetLastCheckTime(nullptr);
    });
    return _menu;
}
