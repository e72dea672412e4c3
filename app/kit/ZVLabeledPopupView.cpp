#include "ZVLabeledPopupView.h"

#include "SelectionBarLayout.h"
#include "ViewTag.h"

#include <QComboBox>
#include <QLabel>

ZVLabeledPopupView::ZVLabeledPopupView(QWidget *parent)
    : QWidget(parent)
{}

QLabel *ZVLabeledPopupView::label() const
{
    return qobject_cast<QLabel *>(viewWithTag(this, kLabelTag));
}

QComboBox *ZVLabeledPopupView::popup() const
{
    return qobject_cast<QComboBox *>(viewWithTag(this, kPopupTag));
}

void ZVLabeledPopupView::awakeFromNib()
{
    if (QWidget *button = viewWithTag(this, kPopupTag))
        _buttonPreferedWidth = button->width();
}

void ZVLabeledPopupView::layoutSubviews()
{
    QWidget *text = viewWithTag(this, kLabelTag);
    QWidget *button = viewWithTag(this, kPopupTag);
    if (!button)
        return;
    const selectionbar::LabeledPopupLayout layout
        = selectionbar::layoutLabeledPopup(width(), text ? QRectF(text->geometry()) : QRectF(),
                                           button->geometry(), _buttonPreferedWidth);
    button->setGeometry(layout.popup.toRect());
    if (text)
        text->setGeometry(layout.label.toRect());
}

void ZVLabeledPopupView::resizeEvent(QResizeEvent *)
{
    layoutSubviews();
}
