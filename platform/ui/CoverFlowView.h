#pragma once

#include <QAbstractItemModel>
#include <QImage>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QScrollBar;

namespace zv {

// A row of covers with the selected one in front, in the middle, and its neighbours turned
// away to either side, smaller and darker, with a faint reflection under each. It shows the
// rows of a list model (the image of each row under imageRole, a QImage or QPixmap) and
// follows and sets the current row of a selection model: a click on a cover, the Left and
// Right keys and the scroll bar select. An accessory widget (a details line) sits along the
// bottom. Main thread only.
class CoverFlowView : public QWidget
{
    Q_OBJECT

public:
    explicit CoverFlowView(QWidget *parent = nullptr);

    // Neither is owned; the selection model belongs to the model.
    void setModel(QAbstractItemModel *model, QItemSelectionModel *selectionModel);
    QAbstractItemModel *model() const { return _model; }
    void setImageRole(int role);

    // The selected row, or -1.
    int selectionIndex() const;
    void setSelectionIndex(int row);

    // The size of the front cover (default 192 x 192).
    QSize itemSize() const { return _itemSize; }
    void setItemSize(const QSize &size);
    void setShowsScrollBar(bool shows);
    // Shown along the bottom, as wide as the view; not owned, reparented.
    void setAccessoryView(QWidget *view);
    QWidget *accessoryView() const { return _accessory; }
    // Drawn for a row without image.
    void setPlaceholderImage(const QImage &image) { _placeholder = image; }

    // Where the cover of a row is drawn now (empty when it is not drawn).
    QRect coverRect(int row) const;
    int rowAt(const QPoint &point) const;

    QSize sizeHint() const override { return {480, 300}; }

Q_SIGNALS:
    void selectionIndexChanged(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowCount() const;
    QImage imageForRow(int row) const;
    void layoutChildren();
    void modelChanged();

    QPointer<QAbstractItemModel> _model;
    QPointer<QItemSelectionModel> _selection;
    int _imageRole = Qt::DecorationRole;
    QSize _itemSize{192, 192};
    QScrollBar *_scrollBar = nullptr;
    QPointer<QWidget> _accessory;
    QImage _placeholder;
};

} // namespace zv
