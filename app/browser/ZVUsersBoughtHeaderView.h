#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QAbstractScrollArea;

// The strip above the "Users Also Bought" tiles: the table header's background, black lines
// along its top and bottom, the centred title, and, while the tiles' vertical scroller shows,
// a 13-point part at its right set apart above the scroller.
class ZVUsersBoughtHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVUsersBoughtHeaderView(QWidget *parent = nullptr);
    ~ZVUsersBoughtHeaderView() override;

    QString headerString() const { return _headerString; }
    QAbstractScrollArea *scrollView() const { return _scrollView; }
    // The header redraws whenever the scroll view's visible area changes size.
    void setScrollView(QAbstractScrollArea *scrollView);

    // Where the title is drawn (it is centred in this rectangle).
    QRectF titleRect() const;
    bool isScrollerShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString _headerString;
    QPointer<QAbstractScrollArea> _scrollView;
    QPointer<QWidget> _clipView;
};
