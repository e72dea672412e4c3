#pragma once

#include <QScrollArea>

// A scroll area whose scroll bars are the application's ZVScrollers.
class ZVScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit ZVScrollView(QWidget *parent = nullptr);
};
