#pragma once

#include "ZVController.h"

#include "ZVModelTypes.h"

// What the labels list asks of the label page it embeds: a content controller that shows one
// label. The page is made through ZVLabelPage::make (the application may put the full label
// page in place of the stand-in). Main thread only.
class ZVLabelPage : public ZVController
{
    Q_OBJECT

public:
    using ZVController::ZVController;

    virtual void setLabel(const ZVLabelPtr &label) = 0;
    virtual ZVLabelPtr label() const = 0;
    // Hides the page's own title (inside a browser tab, which names the label).
    virtual void hideLabelHeader() {}

    // A new label page (the stand-in unless a maker is installed).
    static ZVLabelPage *make(QObject *parent);
    using Maker = ZVLabelPage *(*)(QObject *parent);
    static void setMaker(Maker maker);
};
