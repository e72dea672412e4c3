#pragma once

#include "ui/ValueTransformer.h"

// A file path (text, a leading "~" standing for the home folder) to its file icon, a QImage
// of 16 by 16 points: the folder icon for a path that does not exist and has no extension,
// else the icon of the file or its type. A null QVariant for anything that is no path or
// an empty one; a null image when the platform has no icon. One way only; main thread
// only (it needs the widgets application).
class ZVPathToIconTransformer : public zv::ValueTransformer
{
public:
    static constexpr int kIconSize = 16;

    QVariant transformedValue(const QVariant &value) const override;
};
