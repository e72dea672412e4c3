#pragma once

#include "ZVModelTypes.h"

#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// An item a crate operation left out, and why.
struct ZVFailedItem
{
    ZVItemPtr item;
    QString failureReason;
};

// The warning dialog that lists the items a crate operation left out, one row of item name and
// reason each. Window-modal on `parent` when there is one; the caller shows and owns it.
struct ZVFailedItemsDialogTexts {
    QString objectName;
    QString title;
    QString tableObjectName;
};

QDialog *makeFailedItemsDialog(const ZVFailedItemsDialogTexts &texts,
                               const QList<ZVFailedItem> &items, QWidget *parent);
// Runs the dialog until it is closed (or hands it to runner, when one is set), then deletes
// it.
void runFailedItemsDialog(QDialog *dialog, const std::function<void(QDialog *dialog)> &runner);
