/*
 * Draws and sizes the outline's two kinds of row by asking ZVArtworkSourcesModel what an index
 * stands for. A candidate goes to the static paint of ZVArtworkSearchResultCell, a source row to
 * the one shared ZVArtworkSourceCell, along with the viewport that its spinner needs as a parent.
 * An index of any other model gets the standard drawing.
 */
#include "ZVArtworkSourceOutlineDelegate.h"

#include "ZVArtworkSearchResultCell.h"
#include "ZVArtworkSourceCell.h"
#include "ZVArtworkSourcesModel.h"

#include <QAbstractItemView>
#include <QPainter>

ZVArtworkSourceOutlineDelegate::ZVArtworkSourceOutlineDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , _sourceCell(new ZVArtworkSourceCell(this))
{}

void ZVArtworkSourceOutlineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ZVArtworkSourcesModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (const ZVArtworkSearchResultPtr result = model->resultForIndex(index)) {
        ZVArtworkSearchResultCell::paint(*painter, option.rect, *result,
                                         option.state & QStyle::State_Selected);
        return;
    }
    _sourceCell->paint(*painter, option.rect, model->sourceForIndex(index),
                       view ? view->viewport() : nullptr);
}

QSize ZVArtworkSourceOutlineDelegate::sizeHint(const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    // A valid index without a parent is a source row. The width of 100 is used only when the
    // option brings no width of its own.
    const bool isSource = index.isValid() && !index.parent().isValid();
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, isSource ? 20 : 30);
}
