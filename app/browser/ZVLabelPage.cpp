#include "ZVLabelPage.h"

#include "ZVLabelController.h"

namespace {

ZVLabelPage::Maker &maker()
{
    static ZVLabelPage::Maker installed = nullptr;
    return installed;
}

} // namespace

ZVLabelPage *ZVLabelPage::make(QObject *parent)
{
    if (maker())
        return maker()(parent);
    return new ZVLabelController(parent);
}

void ZVLabelPage::setMaker(Maker value)
{
    maker() = value;
}
