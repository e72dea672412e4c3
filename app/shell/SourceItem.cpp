/*
 * Holds the state of one source-list row and signals changes to whatever displays it. Most setters
 * store first and emit afterwards, so a listener that reads back sees the new value. The spinner
 * and context menu are made on demand and held through guarded pointers, because the spinner may
 * be destroyed by the widget it was placed in and the menu is deleted late.
 */
#include "SourceItem.h"

#include "ZVController.h"
#include "ZVProgressIndicator.h"

#include <QMenu>
#include <QTimer>

SourceItem::SourceItem() = default;

SourceItem::~SourceItem()
{
    // The spinner may sit in the source list; it goes with the item.
    delete _progressIndicator.data();
    if (_contextMenu)
        _contextMenu->deleteLater();
}

QString SourceItem::name() const
{
    return _name;
}

void SourceItem::setName(const QString &name)
{
    _name = name;
    Q_EMIT itemDidChange();
}

QString SourceItem::tooltip() const
{
    // Goes through the virtual name(), so a subclass that computes its name gets a matching
    // tooltip.
    return name();
}

QList<SourceItemPtr> SourceItem::children() const
{
    return _children;
}

void SourceItem::setChildren(const QList<SourceItemPtr> &children)
{
    // QList shares its data: the same data is the list held already.
    if (children.isSharedWith(_children))
        return;
    // Copying element by element gives the item separate data. Only a list obtained from
    // children() and left unmodified can therefore match the check above; a caller passing its own
    // list twice causes a signal each time.
    _children = QList<SourceItemPtr>(children.cbegin(), children.cend());
    Q_EMIT childrenDidChange();
}

int SourceItem::countOfChildren() const
{
    // Uses the virtual children(), so computed children are counted. A leaf reports 0 even if
    // children were set on it.
    return _isLeaf ? 0 : int(children().size());
}

void SourceItem::refresh()
{
    Q_EMIT childrenDidChange();
}

void SourceItem::setIsGroupItem(bool isGroupItem)
{
    _isGroupItem = isGroupItem;
    Q_EMIT itemDidChange();
}

void SourceItem::setIsLeaf(bool isLeaf)
{
    _isLeaf = isLeaf;
    // The list is emptied even when the flag does not change, so setIsLeaf must come before
    // setChildren.
    _children = QList<SourceItemPtr>();
    Q_EMIT childrenDidChange();
}

void SourceItem::setShowsStatus(bool showsStatus)
{
    _showsStatus = showsStatus;
    Q_EMIT itemDidChange();
}

void SourceItem::setIsEditable(bool isEditable)
{
    _isEditable = isEditable;
    Q_EMIT itemDidChange();
}

void SourceItem::setIsExpanded(bool isExpanded)
{
    _isExpanded = isExpanded;
}

void SourceItem::setIsExpandable(bool isExpandable)
{
    _isExpandable = isExpandable;
    Q_EMIT itemDidChange();
}

double SourceItem::statusValue() const
{
    return _statusValue;
}

void SourceItem::setStatusValue(double value)
{
    _statusValue = value;
    Q_EMIT itemDidChange();
}

void SourceItem::setStatusType(int type)
{
    // Tests the old type, so it has to run before _statusType is overwritten below.
    if (_statusType == kStatusBusy && type != kStatusBusy && _progressIndicator) {
        ZVProgressIndicator *indicator = _progressIndicator;
        indicator->stopAnimation();
        // Taken out after the current drawing, unless the item became busy again meanwhile.
        QPointer<SourceItem> self(this);
        // The indicator is the timer's context object: if it is deleted first, the call is dropped
        // and the raw pointer is never used.
        QTimer::singleShot(0, indicator, [self, indicator] {
            if (self && self->_statusType == kStatusBusy)
                return;
            indicator->hide();
            // Without a parent the spinner is no longer deleted along with the list. It stays
            // available for the next busy spell, and the item's destructor deletes it.
            indicator->setParent(nullptr);
        });
    }
    _statusType = type;
    Q_EMIT itemDidChange();
}

QImage SourceItem::image() const
{
    return _image;
}

void SourceItem::setImage(const QImage &image)
{
    _image = image;
    Q_EMIT itemDidChange();
}

ZVController *SourceItem::controller() const
{
    return _controller;
}

void SourceItem::setController(ZVController *controller)
{
    _controller = controller;
}

void SourceItem::setTextColour(const QColor &colour)
{
    _textColour = colour;
}

QMenu *SourceItem::contextMenu()
{
    return nullptr;
}

QMenu *SourceItem::newContextMenu()
{
    if (_contextMenu) {
        _contextMenu->hide();
        _contextMenu->deleteLater();
    }
    _contextMenu = new QMenu;
    return _contextMenu;
}

void SourceItem::hide(QObject *) {}

ZVProgressIndicator *SourceItem::progressIndicator()
{
    // Also true when an earlier spinner was destroyed with its parent widget; a new one is then
    // made, so callers should not keep the pointer.
    if (!_progressIndicator) {
        auto *indicator = new ZVProgressIndicator;
        indicator->setGeometry(QRect());
        indicator->setColour(Qt::white);
        indicator->hide();
        _progressIndicator = indicator;
    }
    return _progressIndicator;
}

ZVProgressIndicator *SourceItem::existingProgressIndicator() const
{
    return _progressIndicator;
}
