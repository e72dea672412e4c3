#pragma once

#include "SelectionBarLayout.h"

#include "ui/SegmentedControl.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace zv {
class Responder;
}

// The section switcher at the top of every sectioned screen: a bar drawn from
// "selection_bar_bg.png" with a small segmented control of section titles centred in it and up
// to two accessory views, pinned near its left and right edges. The owning page knows the
// sections by tag only: it sets titles and tags, asks for the selected tag and receives the
// section action whenever the section changes.
//
// New titles keep a still-present selected tag without sending anything; otherwise the first
// section is selected and the action sent. Main thread only.
class ZVSelectionBar : public QWidget
{
    Q_OBJECT

public:
    explicit ZVSelectionBar(QWidget *parent = nullptr);

    // Replaces all sections; tags must have at least as many entries as titles.
    void setSectionTitles(const QStringList &titles, const QList<int> &tags);
    // Selects the section with the tag and sends the section action; false (nothing changes,
    // nothing sent) when no section has it.
    bool selectSectionWithTag(int tag);
    // -1 while nothing is selected.
    int selectedSectionTag() const;

    // The receiver of the section action; without one, the action goes along the responder
    // chain from the focused widget.
    void setSectionTarget(zv::Responder *target);
    zv::Responder *sectionTarget() const;
    // Named like a selector ("sectionChanged:").
    void setSectionAction(const QString &action) { _sectionAction = action; }
    QString sectionAction() const { return _sectionAction; }

    // The inner control; pages bind its selected tag to a user-defaults value.
    zv::SegmentedControl *sectionControl() const { return _sectionControl; }

    // The bar takes the view (removing the one it replaces) and records its width at this
    // moment as that side's preferred width; the layout follows at the next resize or title
    // change.
    void setLeftAccessoryView(QWidget *view);
    QWidget *leftAccessoryView() const { return _leftAccessoryView; }
    void setRightAccessoryView(QWidget *view);
    QWidget *rightAccessoryView() const { return _rightAccessoryView; }

    // (widest label + 20) × sections, in the control's font.
    float preferredWidthForSectionControl() const;
    QRectF preferredRectForSectionControl() const;
    // Every segment gets floor(total / sections).
    void setSectionControlSegementWidth(float total);
    void layoutSubViews();

    // The background image, shared by all bars.
    static QImage backgroundImage();

Q_SIGNALS:
    // Sent with the section action, for owners that prefer a signal.
    void sectionChanged(int tag);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupSubViews();
    void sectionControlClicked();
    selectionbar::BarInput layoutInput() const;
    void setAccessoryView(QPointer<QWidget> &slot, float &preferredWidth, QWidget *view);

    zv::SegmentedControl *_sectionControl = nullptr;
    QPointer<QObject> _sectionTargetObject;
    zv::Responder *_sectionTarget = nullptr;
    QString _sectionAction;
    QPointer<QWidget> _leftAccessoryView;
    float _leftAccessoryViewPreferredWidth = 0;
    QPointer<QWidget> _rightAccessoryView;
    float _rightAccessoryViewPreferredWidth = 0;
};
