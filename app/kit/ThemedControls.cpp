/*
 * Supplies what the themed buttons draw with: bezel slices looked up by names built from a state,
 * one shared table of them, the disabled text colour and the active-window test. The state's name
 * ends each image name, so Pressed asks for "standardbutton_left_pressed".
 */
#include "ThemedControls.h"

#include "ImageNamed.h"

#include <QWidget>

bool zvIsInActiveWindow(const QWidget *widget)
{
    return widget && widget->window()->isActiveWindow();
}

QString zvButtonImageStateName(ZVButtonImageState state)
{
    switch (state) {
    case ZVButtonImageState::Pressed:
        return QStringLiteral("pressed");
    case ZVButtonImageState::Disabled:
        return QStringLiteral("disabled");
    case ZVButtonImageState::Active:
        break;
    }
    return QStringLiteral("active");
}

ZVThreePartImages zvStandardButtonImages(ZVButtonImageState state)
{
    const QString suffix = zvButtonImageStateName(state);
    return {zvImageNamed(QStringLiteral("standardbutton_left_") + suffix),
            zvImageNamed(QStringLiteral("standardbutton_center_") + suffix),
            zvImageNamed(QStringLiteral("standardbutton_right_") + suffix)};
}

const ZVThreePartImages &zvSharedStandardButtonImages(ZVButtonImageState state)
{
    // Filled on the first call and kept. The state's enum value is the index (Active 0, Pressed 1,
    // Disabled 2), so the entries must stay in the enum's order.
    static const ZVThreePartImages images[] = {
        zvStandardButtonImages(ZVButtonImageState::Active),
        zvStandardButtonImages(ZVButtonImageState::Pressed),
        zvStandardButtonImages(ZVButtonImageState::Disabled),
    };
    return images[int(state)];
}

QColor zvDisabledTextColour()
{
    return QColor(45, 45, 45);
}
