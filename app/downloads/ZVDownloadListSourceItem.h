#pragma once

#include "SourceItem.h"

#include <QPointer>

class ZVDownloadController;

// The base of the three rows of the DOWNLOADS group: a leaf that shows a status, whose badge
// counts its list of the downloads controller (all of it, also rows hidden by a filter).
// While the list is read (the spinner shows) the badge keeps the count it had.
class ZVDownloadListSourceItem : public SourceItem
{
    Q_OBJECT

public:
    double statusValue() const override;
    // The row's list changed: its badge is drawn again.
    void countDidChange();

protected:
    ZVDownloadListSourceItem(const QString &name, const QString &imageName);
    ZVDownloadController *downloadController() const;
    // The number of downloads in the row's list.
    virtual int listCount() const = 0;

private:
    mutable double _lastCount = 0.0;
};
