#pragma once

#include <QBrush>
#include <QListView>
#include <QPointer>

#include <functional>

class PQCollectionView;

// What a collection view tells its delegate; every message is optional. The delegate is a
// QObject that also derives from this class.
class PQCollectionViewDelegate
{
public:
    virtual ~PQCollectionViewDelegate() = default;
    virtual void itemWasClicked(const QModelIndex &item, PQCollectionView *view)
    {
        Q_UNUSED(item)
        Q_UNUSED(view)
    }
    virtual void itemWasDoubleClicked(const QModelIndex &item, PQCollectionView *view)
    {
        Q_UNUSED(item)
        Q_UNUSED(view)
    }
    virtual void returnKeyPressedInCollectionView(PQCollectionView *view) { Q_UNUSED(view) }
};

// A selectable grid of items (icon mode, wrapping rows). A press counts only inside an
// item's hit frame (the item delegate's, when it offers one through hitFrameForItemRect);
// it makes that item the only selected one and tells the delegate of a click or a double
// click. Return tells the delegate; Tab moves the focus on. Dragging is off.
class PQCollectionView : public QListView
{
    Q_OBJECT

public:
    explicit PQCollectionView(QWidget *parent = nullptr);

    QObject *collectionDelegate() const { return _delegate.data(); }
    void setCollectionDelegate(QObject *delegate) { _delegate = delegate; }

    // Where a press on an item counts, for an item drawn in itemRect; the whole rect unless
    // set.
    using HitFrame = std::function<QRect(const QRect &itemRect)>;
    void setHitFrame(HitFrame frame) { _hitFrame = std::move(frame); }

    // Scrolls so that the item is shown.
    void scrollToShowItem(const QModelIndex &item);

    // What the view paints behind its items. Painted by the view itself: a palette would
    // give way to the style sheets of the window around it.
    void setBackgroundBrush(const QBrush &brush);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    PQCollectionViewDelegate *liveDelegate() const;
    QModelIndex hitItem(const QPoint &point) const;
    void press(QMouseEvent *event, bool doubleClick);

    QPointer<QObject> _delegate;
    HitFrame _hitFrame;
    QBrush _background;
};
