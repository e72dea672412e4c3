#pragma once

#include "ZVStorePageLists.h"

#include "ZVModelTypes.h"

// What the labels list and the search page ask of the label page they embed: a section page
// that shows one label. The page is made through ZVLabelPage::make (ZVLabelController unless
// another maker is installed). Main thread only.
class ZVLabelPage : public ZVStorePage
{
    Q_OBJECT

public:
    using ZVStorePage::ZVStorePage;

    virtual void setLabel(const ZVLabelPtr &label) = 0;
    virtual ZVLabelPtr label() const = 0;
    // Removes the page's own header (inside a browser tab, which names the label).
    virtual void hideLabelHeader() {}

    // A new label page.
    static ZVLabelPage *make(QObject *parent);
    using Maker = ZVLabelPage *(*)(QObject *parent);
    static void setMaker(Maker maker);
};
