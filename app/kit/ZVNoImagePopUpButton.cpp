#include "ZVNoImagePopUpButton.h"

#include <QStyleOptionComboBox>

ZVNoImagePopUpButton::ZVNoImagePopUpButton(QWidget *parent)
    : QComboBox(parent)
{}

void ZVNoImagePopUpButton::initStyleOption(QStyleOptionComboBox *option) const
{
    QComboBox::initStyleOption(option);
    // Without an icon the style starts the title at the left of the field, where the icon
    // would have gone.
    option->currentIcon = QIcon();
    option->iconSize = QSize(0, 0);
}
