#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

// A label (view tag 1001) beside a pop-up button (view tag 1002). awakeFromNib() records the
// pop-up's width; on every resize the pop-up takes at most that width, flush right, and the
// label runs from the left edge to 3 points short of the pop-up.
class ZVLabeledPopupView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLabelTag = 1001;
    static constexpr int kPopupTag = 1002;

    explicit ZVLabeledPopupView(QWidget *parent = nullptr);

    // The label with the text beside the pop-up, laid out as an interface file would hold
    // them (each at its size hint, 3 points apart, centred vertically) and woken.
    static ZVLabeledPopupView *withLabel(const QString &text, QComboBox *popup,
                                         QWidget *parent = nullptr);

    void awakeFromNib();
    void layoutSubviews();
    // The label and the pop-up side by side at their own sizes.
    QSize sizeHint() const override;

    QLabel *label() const;
    QComboBox *popup() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal _buttonPreferedWidth = 0;
};
