/*
 * Tests the table cells and the styled text they draw: the rectangles worked out from a frame and
 * a text size, the joining and highlighting of performer names, eliding across runs of different
 * fonts, and drawing that does not depend on earlier draws. For the last of these a reference
 * picture is made where nothing is kept, on another thread or with a new cell, and compared pixel
 * by pixel with the picture under test. The highlighting test changes the shared user defaults, so
 * it has to remove its keys when it is done.
 */
#include "TableTestSupport.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVModelTexts.h"
#include "ZVPerformerCell.h"
#include "ZVStandardTextCell.h"
#include "ZVStyledText.h"
#include "ZVTextCell.h"
#include "ZVTheme.h"

#include "foundation/UserDefaults.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tabletest;

TEST(KitCells, GeometryFollowsTheFormulas)
{
    struct Case
    {
        const char *label;
        // Takes the frame and the text size. drawingRect wants only a height, so the standard
        // cases wrap it in a lambda and leave the text width at 0.
        std::function<QRectF(const QRectF &, const QSizeF &)> rect;
        QRectF frame;
        QSizeF text;
        QRectF expected;
    };
    const QRectF frame(10, 20, 100, 40);
    // The frame spans y 20 to 60. Hyperlink and performer text of height 15 would centre at 20 +
    // (40 - 15) / 2 = 32.5 and is expected on the whole point 32. Standard text starts 2 points
    // in, which leaves 100 - 2 = 98 of width, and text of height 50 is held to the frame's 40.
    const std::vector<Case> cases{
        {"primary", &ZVTextCell::primaryRect, frame, {60, 14}, {10, 23, 60, 14}},
        {"secondary", &ZVTextCell::secondaryRect, frame, {60, 14}, {10, 42, 60, 14}},
        {"primary tracking", &ZVTextCell::primaryTrackingRect, frame, {60, 14}, {10, 23, 60, 17}},
        {"secondary tracking", &ZVTextCell::secondaryTrackingRect, frame, {60, 14},
         {10, 40, 60, 17}},
        {"primary, wider than the frame", &ZVTextCell::primaryRect, frame, {160, 14},
         {10, 23, 100, 14}},
        {"hyperlink", &ZVHyperlinkTextCell::textRect, frame, {60, 15}, {11, 32, 60, 15}},
        // Wider than the column: 1 point narrower than the column.
        {"hyperlink, wider", &ZVHyperlinkTextCell::textRect, frame, {160, 15}, {11, 32, 99, 15}},
        {"performer", &ZVPerformerCell::textRect, frame, {60, 15}, {10, 32, 60, 15}},
        {"performer, wider", &ZVPerformerCell::textRect, frame, {160, 15}, {10, 32, 100, 15}},
        {"standard, lower than the frame",
         [](const QRectF &f, const QSizeF &t) { return ZVStandardTextCell::drawingRect(f, t.height()); },
         frame, {0, 15}, {12, 32, 98, 15}},
        {"standard, taller than the frame",
         [](const QRectF &f, const QSizeF &t) { return ZVStandardTextCell::drawingRect(f, t.height()); },
         frame, {0, 50}, {12, 20, 98, 40}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rect(c.frame, c.text), c.expected) << c.label;
}

TEST(KitCells, PerformerTextsJoinAndHighlightNames)
{
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    const QColor given(200, 200, 200);
    const QColor highlight = ZVTheme::defaultOfInterestHighlightColour();
    const QFont font = ZVModelTexts::boldSystemFont(12);

    auto three = track(1, "t", {"Ada", "Bo"}, {"Cy"});
    // Bo is the second artist and the only performer given a relevance here, so the highlight is
    // expected on that name alone.
    three->performersForRef("Artist").at(1)->setRelevance(2);
    const std::vector<std::pair<QStringList, QString>> joins{
        {{}, ""}, {{"Ada"}, "Ada"}, {{"Ada", "Bo"}, "Ada and Bo"}, {{"Ada", "Bo", "Cy"}, "Ada, Bo and Cy"}};
    for (const auto &[names, expected] : joins) {
        EXPECT_EQ(ZVModelTexts::joinedNames(names), expected);
        EXPECT_EQ(ZVModelTexts::performerString(*track(2, "t", names), "Artist", font, given, false,
                                                false)
                      .text(),
                  expected);
    }

    // Gives the colour of the run that covers a position. Ranges are half-open, and a position
    // outside them gives an invalid colour, which equals none of the expected ones.
    auto colourAt = [](const ZVStyledText &text, int position) {
        for (const auto &range : text.formats())
            if (position >= range.start && position < range.start + range.length)
                return range.format.foreground().color();
        return QColor();
    };
    // These defaults are shared by the whole process, so a value left behind would reach later
    // tests.
    defaults.setObject(ZVTheme::dataForColour(highlight), "ofInterestHighlightColour");
    defaults.setBool(true, "ofInterestHighlightMatches");
    // In "Ada, Bo and Cy" the names start at 0, 5 and 12 and the separators at 3 and 7.
    ZVStyledText text = ZVModelTexts::highlightedPerformerString(*three, "All", font, given, false, false);
    EXPECT_EQ(text.text(), "Ada, Bo and Cy");
    EXPECT_EQ(colourAt(text, 0), given);      // Ada
    EXPECT_EQ(colourAt(text, 3), given);      // ", "
    EXPECT_EQ(colourAt(text, 5), highlight);  // Bo, of interest
    EXPECT_EQ(colourAt(text, 8), given);      // " and "
    // Selected rows and a switched-off setting keep the given colour.
    text = ZVModelTexts::highlightedPerformerString(*three, "All", font, given, true, true);
    EXPECT_EQ(colourAt(text, 5), given);
    EXPECT_TRUE(text.formats().first().format.fontUnderline());
    defaults.setBool(false, "ofInterestHighlightMatches");
    EXPECT_EQ(colourAt(ZVModelTexts::highlightedPerformerString(*three, "All", font, given, false,
                                                                false),
                       5),
              given);

    // Labels: plain and highlighted.
    auto label = three->label() ? three->label() : std::make_shared<ZVLabel>();
    label->setName("Halcyon");
    label->setRelevance(2);
    // Set again, as the check above switched it off.
    defaults.setBool(true, "ofInterestHighlightMatches");
    EXPECT_EQ(colourAt(ZVModelTexts::labelString(*label, given, 11, false, false), 0), given);
    EXPECT_EQ(colourAt(ZVModelTexts::highlightedLabelString(*label, given, 11, true, false), 0),
              highlight);
    // The checks above are EXPECTs, which carry on after a failure, so this clean-up is reached
    // even then.
    defaults.removeObjectForKey("ofInterestHighlightMatches");
    defaults.removeObjectForKey("ofInterestHighlightColour");
}

TEST(KitCells, StyledTextTruncatesAcrossRuns)
{
    const QFont bold = ZVModelTexts::boldSystemFont(12);
    QFont light = bold;
    light.setBold(false);
    ZVStyledText text;
    text.append("Adalind Brook", bold, Qt::red);
    text.append(" and ", light, Qt::white);
    text.append("Corwin Dale", bold, Qt::green);
    // The cuts below are fractions of the measured width, so they follow whatever font the machine
    // provides.
    const qreal full = text.size().width();
    EXPECT_EQ(text.elidedText(full + 1), text.text());
    // Cut inside the last run, in the middle run, and inside the first one.
    for (qreal fraction : {0.9, 0.6, 0.3}) {
        const QString elided = text.elidedText(full * fraction);
        EXPECT_TRUE(elided.endsWith(QChar(0x2026))) << fraction;
        EXPECT_LT(elided.size(), text.text().size()) << fraction;
        // Without its last character, the ellipsis, the cut text must be a plain beginning of the
        // whole.
        EXPECT_TRUE(text.text().startsWith(elided.chopped(1))) << fraction;
    }
    // Drawing stays inside the rect.
    QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        text.draw(painter, QRectF(0, 0, full * 0.5, 30));
    }
    // Starts one column past the cut, since the edge of the rect may fall inside a pixel.
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(full * 0.5) + 1; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
}

// Lines are kept measured and laid out between draws: every line drawn, again or after
// others of the same text in another colour, underline or width, draws as it does uncached
// (on a thread other than the painting one, where nothing is kept).
TEST(KitCells, StyledTextDrawsTheSameFromWhatItKeeps)
{
    const QFont bold = ZVModelTexts::boldSystemFont(12);
    QFont light = bold;
    light.setBold(false);
    struct Case
    {
        const char *label;
        // Builds the text anew for each use, so a match cannot come from one object remembering
        // its own layout.
        std::function<ZVStyledText()> make;
        qreal width;
    };
    auto oneRun = [&](QColor colour, bool underline) {
        // Copies what it captures: colour and underline are parameters and are gone when a case
        // calls this later.
        return [=] {
            ZVStyledText text;
            text.append("Adalind Brook", bold, colour, underline);
            return text;
        };
    };
    auto threeRuns = [&](QColor last, bool underline) {
        return [=] {
            ZVStyledText text;
            text.append("Adalind Brook", bold, Qt::red, underline);
            text.append(" and ", light, Qt::white, underline);
            text.append("Corwin Dale", bold, last, underline);
            return text;
        };
    };
    const auto trailingBlank = [&] {
        ZVStyledText text;
        text.append("Adalind Brook ", bold, Qt::yellow);
        return text;
    };
    const qreal withoutBlank = QFontMetricsF(bold).horizontalAdvance("Adalind Brook");
    // Cases that share a text stand next to each other, so what one draw leaves behind is there
    // when the next asks for the same words in another colour, underline or width.
    const std::vector<Case> cases{
        {"one run", oneRun(Qt::red, false), 190},
        {"one run, another colour", oneRun(Qt::green, false), 190},
        {"one run, underlined", oneRun(Qt::green, true), 190},
        {"one run, truncated", oneRun(Qt::green, false), 50},
        {"one run, truncated narrower", oneRun(Qt::green, false), 30},
        {"one run, narrower than its ellipsis", oneRun(Qt::green, false), 6},
        {"runs", threeRuns(Qt::green, false), 190},
        {"runs, another colour", threeRuns(Qt::blue, false), 190},
        {"runs, underlined", threeRuns(Qt::blue, true), 190},
        {"runs, truncated", threeRuns(Qt::blue, false), 110},
        {"runs, truncated narrower", threeRuns(Qt::blue, false), 60},
        // A trailing blank is measured: one point wider than the letters is still too narrow.
        {"one run, a trailing blank", trailingBlank, withoutBlank + 1},
    };
    auto draw = [](const ZVStyledText &text, qreal width) {
        QImage image(200, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        text.draw(painter, QRectF(2, 3, width, 20));
        return image;
    };
    std::vector<QImage> uncached;
    std::vector<QSizeF> uncachedSizes;
    // Makes the reference pictures and sizes. The vectors need no lock, because the test reads
    // them only after wait() has returned.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        for (const Case &c : cases) {
            uncached.push_back(draw(c.make(), c.width));
            uncachedSizes.push_back(c.make().size());
        }
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(30000));
    ASSERT_EQ(uncached.size(), cases.size());
    // The second round repeats cases already drawn on this thread, when lines kept from the first
    // can be used again.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            EXPECT_EQ(c.make().size(), uncachedSizes[i]) << c.label << ", round " << round;
            EXPECT_TRUE(draw(c.make(), c.width) == uncached[i]) << c.label << ", round " << round;
        }
    // The cases differ from one another as drawn (the keys tell them apart).
    for (size_t i = 1; i < cases.size(); ++i)
        EXPECT_FALSE(uncached[i] == uncached[i - 1]) << cases[i].label;
}

namespace {

// A standard cell whose font the test sets, as a theme change would.
class FontSwitchingTextCell : public ZVStandardTextCell
{
public:
    QFont font() const override { return shownFont; }
    // font() reads it at each call, so a change takes effect at the next paint.
    QFont shownFont = ZVTheme::theme().primaryTextFont();
};

// The image stays 120 wide whatever the cell's width, so pictures of different widths can be
// compared pixel by pixel.
QImage paintedCell(const ZVStandardTextCell &cell, const QString &text, int width)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 20);
    QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    cell.paint(&painter, option, model.index(0, 0));
    return image;
}

} // namespace

TEST(KitCells, StandardCellsDrawTheTextFittedToTheirWidthAndFont)
{
    // One cell drawing a sequence of widths and fonts draws each as a new cell does, so
    // what it keeps from earlier draws never shows.
    FontSwitchingTextCell reused;
    QFont large = reused.shownFont;
    // pixelSize() is -1 for a font sized in points, so the size is raised in the unit the font
    // uses: 12 becomes 18 either way.
    if (large.pixelSize() > 0)
        large.setPixelSize(large.pixelSize() * 3 / 2);
    else
        large.setPointSizeF(large.pointSizeF() * 1.5);
    // With equal fonts the larger font cases would prove nothing.
    ASSERT_NE(large, reused.shownFont);
    const QString text = QStringLiteral("Wavelength Terrace (Extended Mix)");
    struct Case
    {
        const char *label;
        int width;
        bool largeFont;
    };
    // Each step changes either the width or the font, not both, so a result wrongly kept from the
    // step before would show. The fourth, for example, keeps 118 and only enlarges the font.
    const std::vector<Case> cases{
        {"wide", 118, false},         {"narrow: elided", 60, false}, {"wide again", 118, false},
        {"larger font, wide", 118, true}, {"larger font, narrow", 60, true},
        {"back to the theme font", 60, false},
    };
    for (const Case &c : cases) {
        reused.shownFont = c.largeFont ? large : ZVTheme::theme().primaryTextFont();
        FontSwitchingTextCell fresh;
        fresh.shownFont = reused.shownFont;
        const QImage expected = paintedCell(fresh, text, c.width);
        EXPECT_EQ(paintedCell(reused, text, c.width), expected) << c.label;
        // The cut text differs from the whole one: the cases do test eliding.
        if (c.width == 60) {
            EXPECT_NE(expected, paintedCell(fresh, text, 118)) << c.label;
        }
    }
}
