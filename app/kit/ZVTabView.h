#pragma once

#include <QStackedWidget>

// A stack of pages without tabs or bezel. While it has no pages it shows the noise
// background with "tabview_default_icon" centred; with pages, the current page covers it.
class ZVTabView : public QStackedWidget
{
    Q_OBJECT

public:
    explicit ZVTabView(QWidget *parent = nullptr);

    static QImage defaultIcon();

protected:
    void paintEvent(QPaintEvent *event) override;
};
