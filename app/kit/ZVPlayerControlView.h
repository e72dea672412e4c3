#pragma once

#include <QWidget>

// The title-bar container of the player's transport controls. It has no state of its
// own: the owner lays out what it holds.
class ZVPlayerControlView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVPlayerControlView(QWidget *parent = nullptr);
};
