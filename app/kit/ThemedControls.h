#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

// What the themed buttons and fields share.

// The platform's control sizes; cells pick images and offsets by them.
enum class ZVControlSize { Regular = 0, Small = 1, Mini = 2 };

// Whether the widget's window is the active window of the active application: hover looks
// and active images show only then.
bool zvIsInActiveWindow(const QWidget *widget);

// The three slices of a button bezel drawn from "standardbutton_<part>_<state>" images.
struct ZVThreePartImages
{
    QImage left;
    QImage centre;
    QImage right;
};

enum class ZVButtonImageState { Active, Pressed, Disabled };

// The state's name in image names: "active", "pressed", "disabled".
QString zvButtonImageStateName(ZVButtonImageState state);

// The nine standard-button images of a state, read through zvImageNamed.
ZVThreePartImages zvStandardButtonImages(ZVButtonImageState state);
// The same, read once per process and shared by the standard and buy buttons.
const ZVThreePartImages &zvSharedStandardButtonImages(ZVButtonImageState state);

// Calibrated 45/255 grey: the text of disabled themed buttons.
QColor zvDisabledTextColour();
