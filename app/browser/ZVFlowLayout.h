#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, left to right, wrapping at the width it is given, each item at
// its size hint with fixed spacing; its height follows its width. The tile grid of the
// "Users Also Bought" panel.
class ZVFlowLayout : public QLayout
{
public:
    explicit ZVFlowLayout(QWidget *parent = nullptr, int spacing = 0);
    ~ZVFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in the rectangle (only measuring when not apply); the height used.
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacing;
};
