#pragma once

#include <QLabel>

// A one-line plain-text label for a name of any length: it asks for no more room than a few
// letters, draws its text elided at the end where it has less than the whole, and then shows
// the whole text as its tool tip.
class ZVElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ZVElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text is drawn elided at the present width.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
