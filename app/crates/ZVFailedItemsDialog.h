#pragma once

#include <QList>
#include <QString>

#include <utility>

class QDialog;
class QWidget;

// The warning dialog that lists the items a crate operation left out, one row of item name and
// reason each. Window-modal on `parent` when there is one; the caller shows and owns it.
struct ZVFailedItemsDialogTexts {
    QString objectName;
    QString title;
    QString tableObjectName;
};

QDialog *makeFailedItemsDialog(const ZVFailedItemsDialogTexts &texts,
                               const QList<std::pair<QString, QString>> &rows, QWidget *parent);
