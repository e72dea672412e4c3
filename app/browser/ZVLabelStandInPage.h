#pragma once

#include "ZVLabelPage.h"

class QLabel;

// The label page until the full one exists: the label's name, with the name as the page's
// status.
class ZVLabelStandInPage : public ZVLabelPage
{
    Q_OBJECT

public:
    explicit ZVLabelStandInPage(QObject *parent = nullptr);

    void setLabel(const ZVLabelPtr &label) override;
    ZVLabelPtr label() const override { return _label; }
    void clear() override;

private:
    QLabel *_nameLabel = nullptr;
    ZVLabelPtr _label;
};
