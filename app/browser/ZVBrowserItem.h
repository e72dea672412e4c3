#pragma once

#include "ZVControllerDelegate.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class ZVController;

// The identifier of one browser tab: the tab's page, icon and tooltip and whether the page
// has work running. It is the page's task delegate, so the page's task messages set its
// busy state; changed() tells the browser to redraw the tab.
class ZVBrowserItem : public QObject, public ZVControllerDelegate
{
    Q_OBJECT

public:
    explicit ZVBrowserItem(QObject *parent = nullptr);

    bool isProcessing() const { return _isProcessing; }
    void setIsProcessing(bool value);
    QImage icon() const { return _icon; }
    QString iconName() const { return _iconName; }
    void setIcon(const QImage &icon);
    int objectCount() const { return _objectCount; }
    void setObjectCount(int count);
    bool isEdited() const { return _isEdited; }
    // The page shown in the tab (not owned by the item; the browser owns both).
    ZVController *controller() const;
    void setController(ZVController *controller);
    QString toolTip() const { return _toolTip; }
    void setToolTip(const QString &toolTip) { _toolTip = toolTip; }

    void controllerDidStartTask(ZVController *controller) override;
    void controllerDidFinishTask(ZVController *controller) override;

Q_SIGNALS:
    void changed();
    // The page's work finished: its represented object may carry its details now.
    void taskFinished();

private:
    bool _isProcessing = false;
    QImage _icon;
    QString _iconName;
    int _objectCount = 0;
    bool _isEdited = false;
    QPointer<ZVController> _controller;
    QString _toolTip = QStringLiteral("");
};
