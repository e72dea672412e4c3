/*
 * Places two child widgets side by side at the right edge. awakeFromNib() records their widths,
 * and each resize works from those records rather than from the current geometry, so a widget that
 * was squeezed regains its width when there is room again. Before that call both recorded widths
 * are 0.
 */
#include "ZVNewReleasesAccessoryView.h"

#include <QResizeEvent>

#include <cmath>

ZVNewReleasesAccessoryView::ZVNewReleasesAccessoryView(QWidget *parent)
    : QWidget(parent)
{}

void ZVNewReleasesAccessoryView::setLeftView(QWidget *view)
{
    _leftView = view;
    if (view)
        view->setParent(this);
}

void ZVNewReleasesAccessoryView::setRightView(QWidget *view)
{
    _rightView = view;
    if (view)
        view->setParent(this);
}

void ZVNewReleasesAccessoryView::awakeFromNib()
{
    _leftViewPreferredWidth = _leftView ? float(_leftView->width()) : 0.0f;
    _rightViewPreferredWidth = _rightView ? float(_rightView->width()) : 0.0f;
}

void ZVNewReleasesAccessoryView::resizeSubviewsWithOldSize(const QSize &)
{
    const qreal x = rect().x();
    const qreal width = rect().width();
    // With a width of 300 and preferred widths of 100 and 120, the right view starts at 180 and
    // the left one at 180 - 5 - 100 = 75. At a width of 200 the half is 100, so the right view is
    // cut to 100 and starts at 100.
    const qreal half = std::floor(width * 0.5);
    qreal rightX = x + width - _rightViewPreferredWidth;
    if (_rightView) {
        qreal rightWidth = _rightViewPreferredWidth;
        if (half < _rightViewPreferredWidth) {
            rightX = x + width * 0.5;
            rightWidth = half;
        }
        const QRect frame = _rightView->geometry();
        _rightView->setGeometry(int(rightX), frame.y(), int(rightWidth), frame.height());
    }
    if (_leftView) {
        qreal leftX = rightX - 5 - _leftViewPreferredWidth;
        qreal leftWidth = _leftViewPreferredWidth;
        if (half < _leftViewPreferredWidth) {
            leftX = 0;
            leftWidth = half;
        }
        const QRect frame = _leftView->geometry();
        _leftView->setGeometry(int(leftX), frame.y(), int(leftWidth), frame.height());
    }
}

void ZVNewReleasesAccessoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeSubviewsWithOldSize(event->oldSize());
}
