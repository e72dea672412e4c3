#pragma once

#include "objectstore/ManagedObject.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// The one-line summary under the crate lists: the totals of the crate's tracks, releases and
// charts, its WAV fee and its grand total, as they were when the crate was handed over (the
// crate screen hands it over again after every change of the local store), over the bar's
// background image with a black line along its top edge. Main thread only.
class ZVCrateSummaryBar : public QWidget
{
    Q_OBJECT

public:
    explicit ZVCrateSummaryBar(QWidget *parent = nullptr);

    // Shows the crate's totals (also when it is the crate shown already); null: empty.
    void setCrate(const zv::ManagedObjectPtr &crate);
    zv::ManagedObjectPtr crate() const { return _crate; }
    void updateBindings();

    QLabel *summaryLabel() const { return _summaryLabel; }
    void setSummaryLabel(QLabel *label) { _summaryLabel = label; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void crateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    zv::ManagedObjectPtr _crate;
    QPointer<QLabel> _summaryLabel;
};
