// The icon a dialog built in place of a message box shows beside its text.

#include "ZVMessageIcon.h"

#include <QLabel>

QLabel *zvMessageIcon(QWidget *dialog, QStyle::StandardPixmap pixmap)
{
    auto *icon = new QLabel(dialog);
    const int size = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dialog->style()->standardIcon(pixmap, nullptr, dialog).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}
