#pragma once

#include <QStyle>

class QLabel;
class QWidget;

// A message box's icon for a dialog of its own: the style's standard pixmap in the style's
// message-box icon size, aligned to the top of its row.
QLabel *zvMessageIcon(QWidget *dialog, QStyle::StandardPixmap pixmap);
