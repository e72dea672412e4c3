#pragma once

#include "objectstore/ManagedObject.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "ZVCrateCategoryView.h"
#include "ZVGlossTextField.h"

// The larger crate summary: one block per kind (tracks, releases, charts) with its image and
// total, and a total line at the bottom, on a bluish grey while the application is active and
// a light grey while it is not. The four parts stay hidden until a crate is handed over.
// Main thread only.
class ZVCrateSummaryView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVCrateSummaryView(QWidget *parent = nullptr);

    // Shows the crate's totals; the crate shown already changes nothing.
    void setCrate(const zv::ManagedObjectPtr &crate);
    zv::ManagedObjectPtr crate() const { return _crate; }
    void updateBindings();

    ZVCrateCategoryView *tracksView() const { return _tracksView; }
    ZVCrateCategoryView *releasesView() const { return _releasesView; }
    ZVCrateCategoryView *chartsView() const { return _chartsView; }
    ZVGlossTextField *totalView() const { return _totalView; }

    static constexpr double preferredCategoryHeight() { return 330.0; }
    // The frames of the total line and of the three blocks (tracks, releases, charts) for a
    // view of that size, top-down as the widget lays them out.
    struct Layout
    {
        QRect total;
        QRect blocks[3];
    };
    static Layout layoutForSize(const QSize &size);
    void layoutSubviews();

    static QColor activeBackgroundColour() { return QColor(222, 228, 234); }
    static QColor inactiveBackgroundColour() { return QColor(237, 237, 237); }
    QColor backgroundColour() const;
    // Redraws for the application's new state (active or not).
    void applicationActiveStateChanged(bool active);

Q_SIGNALS:
    void crateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ZVCrateCategoryView> _tracksView;
    QPointer<ZVCrateCategoryView> _releasesView;
    QPointer<ZVCrateCategoryView> _chartsView;
    QPointer<ZVGlossTextField> _totalView;
    QString _totalText;
    zv::ManagedObjectPtr _crate;
    bool _active = true;
};
