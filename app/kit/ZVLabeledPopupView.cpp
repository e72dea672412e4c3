/*
 * Keeps a text label and a combo box together as one row. The two children are found by view tag
 * instead of being held as members, and a missing one is tolerated throughout. withLabel() builds
 * the row and awakeFromNib() records the pop-up's width, which layoutSubviews() then uses on every
 * resize.
 */
#include "ZVLabeledPopupView.h"

#include "SelectionBarLayout.h"
#include "ViewTag.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

// The gap between the label and the pop-up.
constexpr int kLabeledPopupGap = 3;

} // namespace

ZVLabeledPopupView::ZVLabeledPopupView(QWidget *parent)
    : QWidget(parent)
{}

// The view becomes the pop-up's parent and so its owner. The pop-up must not be null.
ZVLabeledPopupView *ZVLabeledPopupView::withLabel(const QString &text, QComboBox *popup,
                                                  QWidget *parent)
{
    auto *view = new ZVLabeledPopupView(parent);
    auto *label = new QLabel(text, view);
    label->setTextFormat(Qt::PlainText);
    setViewTag(label, kLabelTag);
    popup->setParent(view);
    setViewTag(popup, kPopupTag);
    label->resize(label->sizeHint());
    popup->resize(popup->sizeHint());
    // sizeHint() finds the children by tag, so both tags must be set by now. A label of 60 by 16
    // and a pop-up of 100 by 24 give 163 by 24, with the label at (0, 4) and the pop-up at (63,
    // 0).
    const QSize size = view->sizeHint();
    label->move(0, (size.height() - label->height()) / 2);
    popup->move(label->width() + kLabeledPopupGap, (size.height() - popup->height()) / 2);
    view->resize(size);
    // This has to follow the pop-up's resize, since the width it has now becomes its preferred
    // width.
    view->awakeFromNib();
    return view;
}

QSize ZVLabeledPopupView::sizeHint() const
{
    const QWidget *text = viewWithTag(this, kLabelTag);
    const QWidget *button = viewWithTag(this, kPopupTag);
    const QSize label = text ? text->sizeHint() : QSize(0, 0);
    const QSize popup = button ? button->sizeHint() : QSize(0, 0);
    return QSize(label.width() + (text ? kLabeledPopupGap : 0) + popup.width(),
                 std::max(label.height(), popup.height()));
}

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
    // The preferred width is the recorded one, not the current one, so a pop-up squeezed by a
    // narrow view can grow back when the view widens.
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
