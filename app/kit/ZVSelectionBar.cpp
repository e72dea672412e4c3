/*
 * Keeps a segmented control and two optional side views laid out in a painted bar, and reports
 * section changes. Clicks, selectSectionWithTag and the fallback selection in setSectionTitles
 * meet in sectionControlClicked, which emits the signal and then sends the action. Geometry takes
 * one path: layoutInput gathers sizes, selectionbar::layoutBar computes the frames and
 * layoutSubViews applies them on resize or new titles. The side views are held by QPointer, so one
 * destroyed elsewhere drops out of the next layout.
 */
#include "ZVSelectionBar.h"

#include "ImageNamed.h"
#include "KitFonts.h"

#include "ui/Drawing.h"
#include "ui/Responder.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ZVSelectionBar::ZVSelectionBar(QWidget *parent)
    : QWidget(parent)
{
    setupSubViews();
}

void ZVSelectionBar::setupSubViews()
{
    _sectionControl = new zv::SegmentedControl(this);
    // A starting frame only: layoutSubViews replaces it with the computed one.
    _sectionControl->setGeometry(0, 0, 200, int(selectionbar::kSectionControlHeight));
    _sectionControl->setFont(zvSystemFont(11.0));
    _sectionControl->setTrackingMode(zv::SegmentedControl::SelectOne);
    connect(_sectionControl, &zv::SegmentedControl::triggered, this,
            &ZVSelectionBar::sectionControlClicked);
}

void ZVSelectionBar::setSectionTitles(const QStringList &titles, const QList<int> &tags)
{
    // Read before the segments are rewritten, since afterwards the selected index could carry
    // another section's tag.
    const int previous
        = _sectionControl->selectedSegment() < 0 ? -1 : _sectionControl->selectedTag();
    // The shorter list decides, so surplus titles or tags are ignored.
    const int count = int(std::min(titles.size(), tags.size()));
    _sectionControl->setSegmentCount(count);
    for (int i = 0; i < count; ++i) {
        _sectionControl->setLabel(titles[i], i);
        _sectionControl->setTag(tags[i], i);
    }
    // With tag 2 selected, new tags {2, 5} keep 2 and send nothing, while {4, 5} select index 0
    // and send 4. Negative tags are never kept, because -1 stands for no selection. With no
    // sections at all, neither branch runs.
    if (previous >= 0 && tags.mid(0, count).contains(previous)) {
        _sectionControl->selectSegmentWithTag(previous);
    } else if (count > 0) {
        _sectionControl->setSelectedSegment(0);
        // Receivers run before the layout below, so they still see the bar's old geometry.
        sectionControlClicked();
    }
    layoutSubViews();
}

// There is no test for an unchanged selection, so choosing the current section again also
// notifies.
bool ZVSelectionBar::selectSectionWithTag(int tag)
{
    if (!_sectionControl->selectSegmentWithTag(tag))
        return false;
    sectionControlClicked();
    return true;
}

int ZVSelectionBar::selectedSectionTag() const
{
    return _sectionControl->selectedTag();
}

// The target is kept twice: the plain pointer to call it, and a QPointer to its QObject to notice
// its destruction. A target whose responderObject() is null counts as no target.
void ZVSelectionBar::setSectionTarget(zv::Responder *target)
{
    _sectionTarget = target;
    _sectionTargetObject = target ? target->responderObject() : nullptr;
}

zv::Responder *ZVSelectionBar::sectionTarget() const
{
    return _sectionTargetObject ? _sectionTarget : nullptr;
}

// The target is looked up after the signal, so one destroyed by a connected slot is no longer
// called; the action then goes along the responder chain.
void ZVSelectionBar::sectionControlClicked()
{
    Q_EMIT sectionChanged(selectedSectionTag());
    if (_sectionAction.isEmpty())
        return;
    if (zv::Responder *target = sectionTarget())
        target->performAction(_sectionAction, this);
    else
        zv::ResponderChain::sendAction(_sectionAction, this);
}

void ZVSelectionBar::setAccessoryView(QPointer<QWidget> &slot, float &preferredWidth, QWidget *view)
{
    // Setting the same view again must not delete it; that only records its width anew.
    if (slot && slot != view) {
        slot->hide();
        slot->setParent(nullptr);
        // Deletion waits for the event loop, so a view may be replaced from within its own event
        // handler.
        slot->deleteLater();
    }
    preferredWidth = view ? float(view->width()) : 0.0f;
    slot = view;
    if (view) {
        view->setParent(this);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        view->show();
    }
}

void ZVSelectionBar::setLeftAccessoryView(QWidget *view)
{
    setAccessoryView(_leftAccessoryView, _leftAccessoryViewPreferredWidth, view);
}

void ZVSelectionBar::setRightAccessoryView(QWidget *view)
{
    setAccessoryView(_rightAccessoryView, _rightAccessoryViewPreferredWidth, view);
}

float ZVSelectionBar::preferredWidthForSectionControl() const
{
    QStringList labels;
    for (int i = 0; i < _sectionControl->segmentCount(); ++i)
        labels.append(_sectionControl->label(i));
    return selectionbar::preferredWidth(
        labels, [&](const QString &text) { return _sectionControl->labelWidth(text); });
}

QRectF ZVSelectionBar::preferredRectForSectionControl() const
{
    return selectionbar::preferredRect(size(), preferredWidthForSectionControl());
}

void ZVSelectionBar::setSectionControlSegementWidth(float total)
{
    const float width = selectionbar::segmentWidth(total, _sectionControl->segmentCount());
    for (int i = 0; i < _sectionControl->segmentCount(); ++i)
        _sectionControl->setWidth(width, i);
}

selectionbar::BarInput ZVSelectionBar::layoutInput() const
{
    selectionbar::BarInput input;
    input.bounds = size();
    input.preferredWidth = preferredWidthForSectionControl();
    input.segmentCount = _sectionControl->segmentCount();
    // layoutSubViews overwrites the view's current width, so the recorded preferred width is
    // passed beside it. An absent view leaves its side unset.
    if (_leftAccessoryView)
        input.left = selectionbar::Accessory{_leftAccessoryViewPreferredWidth,
                                             qreal(_leftAccessoryView->width()),
                                             qreal(_leftAccessoryView->height())};
    if (_rightAccessoryView)
        input.right = selectionbar::Accessory{_rightAccessoryViewPreferredWidth,
                                              qreal(_rightAccessoryView->width()),
                                              qreal(_rightAccessoryView->height())};
    return input;
}

namespace {
// Widget frames are whole logical pixels: the rectangle's edges rounded.
QRect selectionBarSnapped(const QRectF &rect)
{
    // Edges 10.4 and 50.6 become 10 and 51, a width of 41, though the exact width is 40.2.
    return zv::alignToDevicePixels(rect, 1.0).toRect();
}
} // namespace

void ZVSelectionBar::layoutSubViews()
{
    const selectionbar::BarLayout layout = selectionbar::layoutBar(layoutInput());
    setSectionControlSegementWidth(layout.total);
    // Fits the control to its new segment widths; the frame set next has the last word on size and
    // position.
    _sectionControl->sizeToFit();
    _sectionControl->setGeometry(selectionBarSnapped(layout.sectionControl));
    if (_rightAccessoryView && layout.right)
        _rightAccessoryView->setGeometry(selectionBarSnapped(*layout.right));
    if (_leftAccessoryView && layout.left)
        _leftAccessoryView->setGeometry(selectionBarSnapped(*layout.left));
}

void ZVSelectionBar::resizeEvent(QResizeEvent *)
{
    layoutSubViews();
}

QImage ZVSelectionBar::backgroundImage()
{
    static const QImage image = zvImageNamed(QStringLiteral("selection_bar_bg.png"));
    return image;
}

void ZVSelectionBar::paintEvent(QPaintEvent *)
{
    // Always into the whole bounds (clipped to what needs painting), so a partial redraw
    // never puts the end caps in the middle of the bar.
    QPainter painter(this);
    // One image serves as both caps and the centre.
    const QImage image = backgroundImage();
    zv::drawThreePartImage(painter, rect(), image, image, image, Qt::Horizontal);
}
