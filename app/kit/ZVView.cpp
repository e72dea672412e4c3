#include "ZVView.h"

#include "ui/Drawing.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>

bool ZVViewDelegate::keyDown(QKeyEvent *, ZVView *)
{
    return false;
}

void ZVViewDelegate::viewDidMoveToSuperview(ZVView *) {}

void ZVViewDelegate::viewDidChangeVisibility(ZVView *) {}

namespace {

constexpr int kNoiseTileSize = 128;
constexpr quint32 kNoiseSeed = 0x5a56;

QObject *asObject(zv::Responder *responder)
{
    return responder ? responder->responderObject() : nullptr;
}

zv::Responder *asResponder(QObject *object)
{
    return dynamic_cast<zv::Responder *>(object);
}

} // namespace

ZVView::ZVView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

ZVView::~ZVView() = default;

zv::Responder *ZVView::controller() const
{
    return asResponder(_controller.data());
}

zv::Responder *ZVView::treeNextResponder()
{
    if (isWindow()) {
        zv::Responder *delegate = zv::ResponderChain::applicationDelegate();
        return delegate == this ? nullptr : delegate;
    }
    return zv::ResponderChain::responderForWidget(parentWidget());
}

void ZVView::setController(zv::Responder *newController)
{
    if (zv::Responder *old = controller()) {
        // Unlink the old controller: the view is followed again by what followed it.
        if (_controllerFollowsTree)
            zv::Responder::setNextResponder(nullptr);
        else
            zv::Responder::setNextResponder(old->nextResponder());
        old->setNextResponder(nullptr);
    }
    _controller = asObject(newController);
    _controllerFollowsTree = false;
    if (!newController)
        return;
    _controllerFollowsTree = !hasExplicitNextResponder();
    zv::Responder *next = nextResponder();
    zv::Responder::setNextResponder(newController);
    newController->setNextResponder(next);
}

void ZVView::setNextResponder(zv::Responder *responder)
{
    if (zv::Responder *current = controller()) {
        _controllerFollowsTree = responder == nullptr;
        current->setNextResponder(responder ? responder : treeNextResponder());
        return;
    }
    zv::Responder::setNextResponder(responder);
}

ZVViewDelegate *ZVView::delegate() const
{
    return _delegate.get();
}

void ZVView::setDelegate(ZVViewDelegate *delegate)
{
    _delegate.set(delegate);
}

bool ZVView::keyDown(QKeyEvent *event)
{
    ZVViewDelegate *target = delegate();
    return target && target->keyDown(event, this);
}

void ZVView::keyPressEvent(QKeyEvent *event)
{
    // The key travels the responder chain from the view: its delegate, its controller,
    // and on; nobody taking it leaves it to the widget tree.
    if (zv::ResponderChain::sendKey(event, this)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ZVView::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        // A controller that follows the widget tree follows the view's new parent.
        if (zv::Responder *current = controller(); current && _controllerFollowsTree)
            current->setNextResponder(treeNextResponder());
        if (ZVViewDelegate *target = delegate())
            target->viewDidMoveToSuperview(this);
    } else if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
               && !event->spontaneous()) {
        if (ZVViewDelegate *target = delegate())
            target->viewDidChangeVisibility(this);
    }
    return result;
}

void ZVView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QRect fill = rect();
    if (_drawsBorder) {
        painter.setPen(QPen(_borderColour.isValid() ? _borderColour : QColor(Qt::black), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        fill.adjust(1, 1, -1, -1);
    }
    if (_backgroundColour.isValid())
        painter.fillRect(QRectF(fill), _backgroundColour);
    else
        drawNoisePattern(painter, fill & event->rect());
}

void ZVView::drawNoisePattern(QPainter &painter, const QRect &rect)
{
    if (rect.isEmpty())
        return;
    const QImage tile = noisePattern();
    // The raster engine fills a large area with a textured brush on its worker threads (which
    // the first paint starts) and waits for them. Copying the tile in bands gives the same
    // pixels on the painting thread, as long as the painter only moves its origin.
    if (painter.deviceTransform().type() > QTransform::TxTranslate) {
        painter.fillRect(QRectF(rect), QBrush(tile));
        return;
    }
    // The tiles lie at multiples of the tile size, negative coordinates included.
    auto tileStart = [](int coordinate) {
        const int start = coordinate / kNoiseTileSize * kNoiseTileSize;
        return start > coordinate ? start - kNoiseTileSize : start;
    };
    for (int y = tileStart(rect.top()); y <= rect.bottom(); y += kNoiseTileSize) {
        for (int x = tileStart(rect.left()); x <= rect.right(); x += kNoiseTileSize) {
            const QRect part = QRect(x, y, kNoiseTileSize, kNoiseTileSize) & rect;
            zv::drawImageOnThisThread(painter, part, tile, part.translated(-x, -y));
        }
    }
}

QImage ZVView::noisePattern()
{
    // A dark grey with a fine grain: each pixel a few levels around the base grey.
    static const QImage tile = [] {
        QImage image(kNoiseTileSize, kNoiseTileSize, QImage::Format_RGB32);
        QRandomGenerator generator(kNoiseSeed);
        constexpr int base = 38;
        for (int y = 0; y < kNoiseTileSize; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < kNoiseTileSize; ++x) {
                const int level = base + int(generator.bounded(9)) - 4;
                line[x] = qRgb(level, level, level);
            }
        }
        return image;
    }();
    return tile;
}
