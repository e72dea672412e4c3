#pragma once

#include <QWidget>

// The separator strip that detail panes and the artist page put between their parts: the
// "browser_separator_bg" image stretched over the whole strip and a black one-pixel line
// along its bottom edge.
class ZVBrowserSpacerView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVBrowserSpacerView(QWidget *parent = nullptr);
    // A strip of the height put first in the box layout of view.
    static ZVBrowserSpacerView *insertAtTop(QWidget *view, int height);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
