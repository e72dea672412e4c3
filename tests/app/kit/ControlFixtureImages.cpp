/*
 * Registers a flat, single-coloured image for each name in one table and tells tests which colour
 * it has. registerFlatImages() fills each image with the colourOf() its name, so a test can
 * compare a drawn pixel with the same function. The colour follows from the position in the table,
 * so adding or moving an entry changes the colours of others too.
 */
#include "ControlFixtureImages.h"

#include "ImageNamed.h"

#include <QHash>
#include <QImage>
#include <QSize>

namespace controlfixtures {

namespace {

struct Fixture
{
    const char *name;
    QSize points;
};

// The entries are constant expressions, so the table is ready before static initialisers in other
// files run, and those may call registerFlatImages().
const Fixture kFixtures[] = {
    {"selection_bar_bg", {4, 30}},
    {"splitview_bg", {4, 10}},
    {"outlineview_group_bg", {4, 20}},
    {"tabview_default_icon", {96, 96}},
    {"transport_regular", {36, 36}},
    {"transport_regular_pressed", {36, 36}},
    {"transport_small", {26, 26}},
    {"transport_small_pressed", {26, 26}},
    {"transport_small_inactive", {26, 26}},
    {"standardbutton_left_active", {6, 18}},
    {"standardbutton_center_active", {1, 18}},
    {"standardbutton_right_active", {6, 18}},
    {"standardbutton_left_pressed", {6, 18}},
    {"standardbutton_center_pressed", {1, 18}},
    {"standardbutton_right_pressed", {6, 18}},
    {"standardbutton_left_disabled", {6, 18}},
    {"standardbutton_center_disabled", {1, 18}},
    {"standardbutton_right_disabled", {6, 18}},
    {"scroller_knob_top_active", {7, 4}},
    {"scroller_knob_top_disabled", {7, 4}},
    {"scroller_knob_bottom_active", {7, 4}},
    {"scroller_knob_bottom_disabled", {7, 4}},
    {"scroller_knob_vertical_fill_active", {7, 16}},
    {"scroller_knob_vertical_fill_disabled", {7, 16}},
    {"scroller_knob_slot_vertical_active", {12, 4}},
    {"scroller_knob_left_active", {4, 7}},
    {"scroller_knob_left_disabled", {4, 7}},
    {"scroller_knob_right_active", {4, 7}},
    {"scroller_knob_right_disabled", {4, 7}},
    {"scroller_knob_horizontal_fill_active", {16, 7}},
    {"scroller_knob_horizontal_fill_disabled", {16, 7}},
    {"scroller_knob_slot_horizontal_active", {4, 13}},
};

QString bare(const QString &name)
{
    return name.endsWith(QLatin1String(".png")) ? name.chopped(4) : name;
}

} // namespace

QStringList imageNames()
{
    QStringList names;
    for (const Fixture &fixture : kFixtures)
        names.append(QString::fromLatin1(fixture.name));
    return names;
}

QColor colourOf(const QString &name)
{
    const QStringList names = imageNames();
    const int index = int(names.indexOf(bare(name)));
    // A name outside the table gives an invalid colour.
    if (index < 0)
        return {};
    // Hues spread round the circle, alternately light and dark so neighbours differ.
    const int count = int(names.size());
    // With 32 entries, index 22 gets hue 22 * 360 / 32 = 247 at value 255 and index 23 gets hue
    // 258 at value 160.
    return QColor::fromHsv((index * 360 / count) % 360, 255, index % 2 ? 160 : 255);
}

void registerFlatImages()
{
    for (const Fixture &fixture : kFixtures) {
        // Two pixels a point: a 7 by 16 image has 14 by 32 pixels and, with the ratio set below,
        // still draws at 7 by 16.
        QImage image(fixture.points * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(colourOf(QString::fromLatin1(fixture.name)));
        image.setDevicePixelRatio(2.0);
        zvRegisterImage(QString::fromLatin1(fixture.name), image);
    }
}

} // namespace controlfixtures
