// What the table's rows give to the clipboard and to drags: the items' copy texts, their
// link forms (HTML, URL, plain text) and the keyed archive of the dragged items.
#include "ZVTableView.h"

#include "ZVPasteboardTypes.h"

#include "ZVObject.h"

#include "foundation/KeyedArchiver.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>

#include <algorithm>

namespace {

void writeLinks(QMimeData *data, const QList<ZVObjectPtr> &items, bool declareTypes)
{
    if (declareTypes)
        data->clear();
    QStringList texts;
    QStringList html;
    for (const ZVObjectPtr &item : items) {
        const QUrl url = item->linkURL();
        texts.append(url.toString(QUrl::FullyEncoded));
        html.append(item->linkHTML());
    }
    data->setHtml(html.join(QStringLiteral("<br/>")));
    // Only the first item's link goes out as a URL; none when nothing is selected.
    if (!items.isEmpty() && items.first()->linkURL().isValid())
        data->setUrls({items.first()->linkURL()});
    data->setText(texts.join(QLatin1Char('\n')));
}

} // namespace

void ZVTableView::copy(QObject *)
{
    QStringList lines;
    for (const ZVObjectPtr &item : selectedItems())
        lines.append(item->copyText());
    auto *data = new QMimeData;
    data->setText(lines.join(QLatin1Char('\n')));
    QApplication::clipboard()->setMimeData(data);
}

void ZVTableView::copyLink(QObject *)
{
    auto *data = new QMimeData;
    writeLinkForFirstSelectedObjectToPasteBoard(data, true);
    QApplication::clipboard()->setMimeData(data);
}

void ZVTableView::writeLinkForFirstSelectedObjectToPasteBoard(QMimeData *data,
                                                              bool declareTypes) const
{
    if (data)
        writeLinks(data, selectedItems(), declareTypes);
}

QMimeData *ZVTableView::mimeDataForRows(const QList<int> &rows) const
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const QList<ZVObjectPtr> items = itemsAtRows(sorted);
    if (items.isEmpty())
        return nullptr;
    QVariantList roots;
    for (const ZVObjectPtr &item : items)
        roots.append(zvObjectVariant(item));
    zv::Error error;
    const QByteArray archive = zv::KeyedArchiver::archivedDataWithRootObject(
        QVariant(roots), zv::PropertyListFormat::Binary, &error);
    if (archive.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(ZVItemPboardType, archive);
    // The links of the dragged rows, which need not be the selected ones.
    writeLinks(data, items, false);
    return data;
}

void ZVTableView::startDrag(Qt::DropActions supportedActions)
{
    const QList<int> rows = selectedRows();
    QMimeData *data = mimeDataForRows(rows);
    if (!data)
        return; // refused: nothing is written
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions | Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
               Qt::CopyAction);
}
