/*
 * Creates the label page as a ZVLabelController, returned under its base type.
 */
#include "ZVLabelPage.h"

#include "ZVLabelController.h"

ZVLabelPage *ZVLabelPage::make(QObject *parent)
{
    return new ZVLabelController(parent);
}
