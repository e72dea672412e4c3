/*
 * Turns the page's start and finish messages into the tab's busy flag and into signals for whoever
 * shows the tab.
 */
#include "ZVBrowserItem.h"

#include "ZVController.h"

ZVBrowserItem::ZVBrowserItem(QObject *parent)
    : QObject(parent)
{}

void ZVBrowserItem::setIsProcessing(bool value)
{
    // A repeated message of the same kind sends no second changed().
    if (_isProcessing == value)
        return;
    _isProcessing = value;
    Q_EMIT changed();
}

void ZVBrowserItem::setIcon(const QImage &icon)
{
    _icon = icon;
    Q_EMIT changed();
}

void ZVBrowserItem::setObjectCount(int count)
{
    _objectCount = count;
    Q_EMIT changed();
}

ZVController *ZVBrowserItem::controller() const
{
    return _controller;
}

void ZVBrowserItem::setController(ZVController *controller)
{
    _controller = controller;
}

void ZVBrowserItem::controllerDidStartTask(ZVController *)
{
    setIsProcessing(true);
}

void ZVBrowserItem::controllerDidFinishTask(ZVController *)
{
    setIsProcessing(false);
    // Sent after the busy flag is cleared, and even when it was already clear.
    Q_EMIT taskFinished();
}
