#pragma once

#include <QComboBox>

// A pop-up button that never shows its items' images: the title takes the place where the
// image would have started.
class ZVNoImagePopUpButton : public QComboBox
{
    Q_OBJECT

public:
    explicit ZVNoImagePopUpButton(QWidget *parent = nullptr);

    void initStyleOption(QStyleOptionComboBox *option) const override;
};
