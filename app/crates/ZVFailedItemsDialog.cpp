/*
 * Builds and runs the warning dialog for items that could not be imported. makeFailedItemsDialog()
 * assembles the widgets and returns the dialog unshown; runFailedItemsDialog() takes it over, runs
 * it and deletes it. The widgets are children of the dialog, so they go with it.
 */
#include "ZVFailedItemsDialog.h"

#include "ZVItem.h"
#include "ZVMessageIcon.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

QDialog *makeFailedItemsDialog(const ZVFailedItemsDialogTexts &texts,
                               const QList<ZVFailedItem> &items, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(texts.objectName);
    dialog->setWindowTitle(texts.title);
    // Without a parent there is no window to block; exec() then makes the dialog application-modal
    // by itself.
    if (parent)
        dialog->setWindowModality(Qt::WindowModal);

    QLabel *icon = zvMessageIcon(dialog, QStyle::SP_MessageBoxWarning);
    auto *message = new QLabel(texts.title, dialog);
    // A label guesses its format by default; plain text keeps markup in the title from being
    // rendered.
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto *information
        = new QLabel(QDialog::tr("The following items could not be imported:"), dialog);
    information->setTextFormat(Qt::PlainText);

    auto *table = new QTableWidget(int(items.size()), 2, dialog);
    table->setObjectName(texts.tableObjectName);
    table->setHorizontalHeaderLabels({QDialog::tr("Item"), QDialog::tr("Reason")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int row = 0; row < items.size(); ++row) {
        const ZVFailedItem &failed = items.at(row);
        // The table takes ownership of its cells. A null item still gets a row, with an empty name
        // beside its reason.
        table->setItem(row, 0, new QTableWidgetItem(failed.item ? failed.item->name() : QString()));
        table->setItem(row, 1, new QTableWidgetItem(failed.failureReason));
    }
    table->setMinimumSize(460, 160);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);

    auto *textColumn = new QVBoxLayout;
    textColumn->addWidget(message);
    textColumn->addWidget(information);
    textColumn->addWidget(table);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(textColumn, 1);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(buttons);
    return dialog;
}

void runFailedItemsDialog(QDialog *dialog, const std::function<void(QDialog *dialog)> &runner)
{
    // Owned from the start, so the dialog is deleted even if the runner throws. The runner must
    // neither delete it nor keep the pointer after returning.
    const std::unique_ptr<QDialog> owned(dialog);
    if (runner)
        runner(dialog);
    else
        dialog->exec();
}
