#pragma once

#include <QWidget>

// The title-bar container of the store search field. It has no state of its
// own: the owner lays out what it holds.
class ZVSearchControlView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVSearchControlView(QWidget *parent = nullptr);
};
