#pragma once

#include <QAbstractButton>
#include <QColor>

// A link-style button: its title in its text colour, truncated at the tail, underlined
// while highlighted; the pointing-hand cursor over its whole bounds. Hovering highlights it
// while it is enabled and its window active. A tracking update (when it is shown, moved,
// resized or its window becomes active) highlights it whenever the pointer is inside, even
// when it is disabled, as the platform's tracking areas do.
class ZVHyperlinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ZVHyperlinkButton(QWidget *parent = nullptr);
    explicit ZVHyperlinkButton(const QString &title, QWidget *parent = nullptr);

    void setTextColour(const QColor &colour);
    QColor textColour() const { return _textColour; }

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return _alignment; }

    bool isHighlighted() const { return _highlighted; }
    // Re-tests the pointer against the bounds.
    void updateTrackingAreas();

    // The title's font as drawn now (underlined while highlighted).
    QFont titleFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void setHighlighted(bool highlighted);

    QColor _textColour = QColor(Qt::white);
    Qt::Alignment _alignment = Qt::AlignLeft;
    bool _highlighted = false;
};
