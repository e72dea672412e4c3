#pragma once

#include <QFont>

// The application's font at a size in points (device-independent pixels), bold when asked.
QFont zvSystemFont(qreal size, bool bold = false);
