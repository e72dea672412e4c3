#pragma once

#include <QTreeView>

#include "foundation/NotificationCenter.h"

// The dark outline: the theme's row colours when it alternates rows, group rows (rows whose
// represented object is a string) drawn over "outlineview_group_bg.png", and the selection
// filled with the theme's active colour while it has the focus in the active window, its
// inactive colour otherwise. Its scroll bars are ZVScrollers. It redraws when the theme
// changes.
class ZVOutlineView : public QTreeView
{
    Q_OBJECT

public:
    // The model role that carries a row's represented object.
    static constexpr int RepresentedObjectRole = Qt::UserRole + 0x2000;

    explicit ZVOutlineView(QWidget *parent = nullptr);
    ~ZVOutlineView() override;

    // Starts watching the theme (done by the constructor; kept for callers that set up in
    // two steps).
    void awakeFromNib();
    void themeDidChange();

    void setUsesAlternatingRowBackgroundColours(bool uses);

    // Whether the row of the index is a group row.
    static bool isGroupRow(const QModelIndex &index);
    // The selection's fill right now.
    QColor selectionColour() const;

    static QImage groupImage();
    // The grey disclosure triangle of a row that opens and closes, centred in the box:
    // pointing down when the row is open, right when it is closed.
    static void drawDisclosureTriangle(QPainter &painter, const QRectF &box, bool expanded);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyPalette();

    zv::ObserverToken _themeObserver = 0;
    bool _alternating = false;
};
