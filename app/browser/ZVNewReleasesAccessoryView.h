#pragma once

#include <QPointer>
#include <QWidget>

// Two controls side by side at the right of the New Releases section bar: each keeps the
// width it had when the view woke up while half the view's width allows it, and shares the
// width in halves when it does not. Their vertical placement is left as it is.
class ZVNewReleasesAccessoryView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNewReleasesAccessoryView(QWidget *parent = nullptr);

    QWidget *leftView() const { return _leftView; }
    void setLeftView(QWidget *view);
    QWidget *rightView() const { return _rightView; }
    void setRightView(QWidget *view);
    float leftViewPreferredWidth() const { return _leftViewPreferredWidth; }
    float rightViewPreferredWidth() const { return _rightViewPreferredWidth; }

    // Takes the current widths of both views as their preferred widths.
    void awakeFromNib();
    // Places both views for the view's current bounds.
    void resizeSubviewsWithOldSize(const QSize &oldSize);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _leftView;
    QPointer<QWidget> _rightView;
    float _rightViewPreferredWidth = 0;
    float _leftViewPreferredWidth = 0;
};
