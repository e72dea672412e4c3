// Every themed control in one window, drawn by a real X server with the window active and
// inactive, saved under screenshots/ for a person to look at. With ZV_GALLERY_IMAGES=flat the
// controls draw flat fixture images (one colour per cap and state), which shows where every
// slice lands; otherwise they draw the application's own images.
#include "ControlFixtureImages.h"
#include "support/Screenshots.h"
#include "ControlTestSupport.h"

#include "ImageNamed.h"
#include "ViewTag.h"
#include "ZVBuyButton.h"
#include "ZVBuyButtonDelegate.h"
#include "ZVGlossTextField.h"
#include "ZVHyperlinkButton.h"
#include "ZVImageView.h"
#include "ZVLabeledPopupView.h"
#include "ZVNoImagePopUpButton.h"
#include "ZVOutlineView.h"
#include "ZVOutlineViewGroupCell.h"
#include "ZVReflectionTextField.h"
#include "ZVRolloverButton.h"
#include "ZVRoundButton.h"
#include "ZVScrollView.h"
#include "ZVScroller.h"
#include "ZVSelectionBar.h"
#include "ZVSelectionBarAccessoryView.h"
#include "ZVSplitView.h"
#include "ZVStandardButton.h"
#include "ZVTabView.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVTransportButton.h"
#include "ZVView.h"

#include "ui/ArrayController.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The value must be exactly "flat"; an unset variable reads as an empty string and so selects the
// real images. The screenshot names use the same answer, so a file's name tells which images it
// shows.
bool flatImages()
{
    return qEnvironmentVariable("ZV_GALLERY_IMAGES") == QLatin1String("flat");
}

// The initialiser is run for its effect: it registers the fixtures during static initialisation,
// before the test body builds its first control. Registering later would be too late for a control
// that has drawn, because controls keep the images they looked up.
const bool kImagesChosen = [] {
    if (flatImages())
        controlfixtures::registerFlatImages();
    return true;
}();

// The label has no parent yet; the layout it is put in hands it to the window, which then deletes
// it.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    label->setPalette(palette);
    return label;
}

QImage swatch(const QColor &colour, const QSize &size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // The disc is inset by 2 pixels on each side, so a 16x16 swatch holds a 12-pixel disc and a
    // 12x12 one an 8-pixel disc. The margin keeps the smoothed edge from being cut off.
    painter.drawEllipse(QRectF(QPointF(), QSizeF(size)).adjusted(2, 2, -2, -2));
    return image;
}

QImage cover()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 64);
    gradient.setColorAt(0, QColor(220, 120, 40));
    gradient.setColorAt(1, QColor(60, 20, 120));
    // A new QImage of a given size has undefined pixels. This opaque fill covers the whole
    // rectangle, so no separate clear is needed, but it has to come before the text.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("EP"));
    return image;
}

// Puts a widget in its hovered look without moving the real pointer, so two widgets can look
// hovered at the same time. sendEvent delivers before it returns, which is why the event can live
// on the stack.
void sendEnter(QWidget *widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

// Draws group rows with the group cell, the others as usual (as the screens that use group
// rows do).
class GroupRowDelegate : public QStyledItemDelegate
{
public:
    explicit GroupRowDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
        , _group(this)
    {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (ZVOutlineView::isGroupRow(index))
            _group.paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    // Held by value, so one cell serves all the group rows the delegate paints.
    ZVOutlineViewGroupCell _group;
};

// The gallery: rows of every control in its states.
struct Gallery
{
    // Builds the whole window but leaves it hidden. Looks that can be set as properties (down,
    // disabled, checked) are set here; those that need events or real geometry wait for
    // pressAndHover(), which the test calls after activating the window.
    Gallery()
    {
        root.resize(900, 640);
        root.setWindowTitle(QStringLiteral("Controls"));
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 8);

        // The section bar with a pop-up on the left and two buttons on the right.
        bar = new ZVSelectionBar;
        bar->setFixedHeight(30);
        auto *left = new ZVLabeledPopupView;
        // The children below fill this size: the label takes x 0 to 60, and the pop-up starts at
        // 65 and is 85 wide, ending at 150.
        left->resize(150, 22);
        auto *label = new QLabel(QStringLiteral("Per page:"), left);
        label->setGeometry(0, 3, 60, 16);
        QPalette white = label->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(white);
        setViewTag(label, ZVLabeledPopupView::kLabelTag);
        auto *popup = new ZVNoImagePopUpButton(left);
        popup->addItems({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100")});
        popup->setGeometry(65, 0, 85, 22);
        setViewTag(popup, ZVLabeledPopupView::kPopupTag);
        // Called after the label and pop-up have their parent, geometry and tags, so that they are
        // complete when the view wakes. The right-hand view below follows the same order.
        left->awakeFromNib();
        auto *right = new ZVSelectionBarAccessoryView;
        right->resize(150, 20);
        auto *previous = new ZVStandardButton(QStringLiteral("Previous"), right);
        previous->setGeometry(0, 1, 70, 18);
        setViewTag(previous, 1);
        auto *next = new ZVStandardButton(QStringLiteral("Next"), right);
        next->setGeometry(75, 1, 70, 18);
        setViewTag(next, 2);
        right->awakeFromNib();
        bar->setLeftAccessoryView(left);
        bar->setRightAccessoryView(right);
        // Titles and tags are parallel lists matched by position, so both need the same length:
        // "Tracks" is 1001, "Releases" 1002 and so on.
        bar->setSectionTitles({QStringLiteral("Tracks"), QStringLiteral("Releases"),
                               QStringLiteral("Charts"), QStringLiteral("Labels"),
                               QStringLiteral("Artists")},
                              {1001, 1002, 1003, 1004, 1005});
        // Selects "Releases". The test checks that this tag is still selected once the window is
        // up and the input has been sent.
        bar->selectSectionWithTag(1002);
        layout->addWidget(bar);

        auto *grid = new QGridLayout;
        grid->setContentsMargins(12, 6, 12, 6);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        // The grid joins the window's layout before it is filled, so what is added to it becomes a
        // child of the window straight away.
        layout->addLayout(grid);
        int row = 0;

        // Standard and buy buttons.
        grid->addWidget(caption(QStringLiteral("Standard")), row, 0);
        auto *normal = new ZVStandardButton(QStringLiteral("Normal"));
        auto *pressed = new ZVStandardButton(QStringLiteral("Pressed"));
        // Shows the pressed look without any mouse event, so it needs no release later, unlike
        // buyPressed.
        pressed->setDown(true);
        auto *disabled = new ZVStandardButton(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        auto *alternate = new ZVStandardButton(QStringLiteral("Show"));
        alternate->setAlternateTitle(QStringLiteral("Hide (on)"));
        // Has to come before setChecked(), which does nothing on a button that is not checkable.
        alternate->setCheckable(true);
        alternate->setChecked(true);
        alternate->setShowsStateBy(ZVStandardButton::kChangeGrayCellMask);
        addRow(grid, row++, {normal, pressed, disabled, alternate});

        grid->addWidget(caption(QStringLiteral("Buy")), row, 0);
        // Still looks like a normal button here; pressAndHover() presses it with a mouse event.
        buyPressed = buyButton(QStringLiteral("$1.49"));
        auto *buyDisabled = buyButton(QStringLiteral("$9.99"));
        buyDisabled->setEnabled(false);
        auto *buyTwo = new ZVBuyButton;
        // The count comes first because labels and widths address segments by index. The two
        // widths of 50 add up to the fixed width of 100, so the segments fill the button exactly.
        buyTwo->setSegmentCount(2);
        buyTwo->setLabel(QStringLiteral("MP3"), 0);
        buyTwo->setLabel(QStringLiteral("WAV"), 1);
        buyTwo->setWidth(50, 0);
        buyTwo->setWidth(50, 1);
        buyTwo->setFixedSize(100, 22);
        addRow(grid, row++, {buyButton(QStringLiteral("Buy")), buyPressed, buyDisabled, buyTwo});

        // Round and image buttons.
        grid->addWidget(caption(QStringLiteral("Transport")), row, 0);
        QList<QWidget *> transport;
        // Gives four buttons in the order regular up, regular down, small up, small down. The two
        // round buttons then follow in the same row, up before down.
        for (ZVControlSize size : {ZVControlSize::Regular, ZVControlSize::Small}) {
            for (bool down : {false, true}) {
                auto *button = new ZVTransportButton;
                button->setControlSize(size);
                button->setFixedSize(40, 40);
                button->setIcon(QIcon(QPixmap::fromImage(swatch(Qt::white, QSize(12, 12)))));
                button->setIconSize(QSize(12, 12));
                button->setDown(down);
                transport.append(button);
            }
        }
        auto *round = new ZVRoundButton;
        round->setFixedSize(28, 28);
        auto *roundDown = new ZVRoundButton;
        roundDown->setFixedSize(28, 28);
        roundDown->setDown(true);
        transport << round << roundDown;
        addRow(grid, row++, transport);

        grid->addWidget(caption(QStringLiteral("Links, images")), row, 0);
        auto *rollover = new ZVRolloverButton;
        rollover->setNormalImage(swatch(QColor(150, 150, 150)));
        rollover->setRolloverImage(swatch(Qt::white));
        rollover->setFixedSize(20, 20);
        // Has the same images and size as the button before it, so the hover sent later is the one
        // difference between the two.
        rolloverHovered = new ZVRolloverButton;
        rolloverHovered->setNormalImage(swatch(QColor(150, 150, 150)));
        rolloverHovered->setRolloverImage(swatch(Qt::white));
        rolloverHovered->setFixedSize(20, 20);
        auto *link = new ZVHyperlinkButton(QStringLiteral("A Label Name"));
        link->setTextColour(QColor(150, 200, 255));
        link->setFixedSize(110, 18);
        linkHovered = new ZVHyperlinkButton(QStringLiteral("Hovered Link"));
        linkHovered->setTextColour(QColor(150, 200, 255));
        linkHovered->setFixedSize(110, 18);
        auto *textured = new ZVTexturedButton;
        textured->setControlSize(ZVControlSize::Small);
        textured->setIcon(QIcon(QPixmap::fromImage(swatch(QColor(80, 200, 80)))));
        textured->setFixedSize(30, 22);
        auto *menu = new ZVNoImagePopUpButton;
        menu->addItem(QIcon(QPixmap::fromImage(swatch(Qt::red))), QStringLiteral("No image"));
        menu->setFixedWidth(110);
        addRow(grid, row++, {rollover, rolloverHovered, link, linkHovered, textured, menu});

        grid->addWidget(caption(QStringLiteral("Fields")), row, 0);
        auto *gloss = new ZVGlossTextField(QStringLiteral("128 Tracks"));
        gloss->setFixedSize(110, 24);
        auto *reflection = new ZVReflectionTextField(QStringLiteral("Reflection"));
        reflection->setFixedSize(110, 24);
        QFont large = reflection->font();
        large.setPixelSize(18);
        reflection->setFont(large);
        QPalette light = reflection->palette();
        light.setColor(QPalette::WindowText, Qt::white);
        reflection->setPalette(light);
        auto *image = new ZVImageView;
        image->setImage(cover());
        image->setFixedSize(50, 50);
        addRow(grid, row++, {gloss, reflection, image});

        // Containers.
        auto *containers = new QHBoxLayout;
        containers->setContentsMargins(12, 0, 12, 0);
        // The stretch of 1 gives the containers the height left over by the bar and the grid,
        // which have no stretch of their own.
        layout->addLayout(containers, 1);

        auto *sideBySide = new ZVSplitView(Qt::Horizontal);
        sideBySide->setDividerThickness(9.0);
        sideBySide->addWidget(new ZVView);
        auto *stacked = new ZVSplitView(Qt::Vertical);
        stacked->setDividerThickness(9.0);
        stacked->addWidget(new ZVView);
        auto *thin = new ZVSplitView(Qt::Horizontal);
        thin->addWidget(new ZVView);
        thin->addWidget(new ZVView);
        stacked->addWidget(thin);
        sideBySide->addWidget(stacked);
        sideBySide->setFixedWidth(160);
        containers->addWidget(sideBySide);
        // The order matters: pressAndHover() sizes these by index, with the outer split first, the
        // stacked one second and the thin one last.
        splits = {sideBySide, stacked, thin};

        auto *scroll = new ZVScrollView;
        auto *content = new QLabel;
        // scaled() ignores the aspect ratio by default, so the square cover becomes exactly
        // 400x600. That is wider than the 150-pixel view and taller than the space left in the
        // window, so it can scroll both ways.
        content->setPixmap(QPixmap::fromImage(cover().scaled(400, 600)));
        scroll->setWidget(content);
        scroll->setFixedWidth(150);
        containers->addWidget(scroll);

        auto *outline = new ZVOutlineView;
        outline->setHeaderHidden(true);
        outline->setUsesAlternatingRowBackgroundColours(true);
        // The outline is the model's parent because a Qt view does not take ownership of the model
        // it shows. The same holds for the delegate set below.
        auto *model = new QStandardItemModel(outline);
        for (const char *group : {"ARTISTS", "LABELS"}) {
            auto *item = new QStandardItem(QString::fromLatin1(group));
            item->setData(QString::fromLatin1(group), ZVOutlineView::RepresentedObjectRole);
            // Each group gets three children, named by lower-casing the group and dropping its
            // last letter: "ARTISTS" gives "artist 1" to "artist 3".
            for (int i = 0; i < 3; ++i)
                item->appendRow(
                    new QStandardItem(QStringLiteral("%1 %2")
                                          .arg(QString::fromLatin1(group).toLower().chopped(1))
                                          .arg(i + 1)));
            model->appendRow(item);
        }
        outline->setModel(model);
        outline->setItemDelegate(new GroupRowDelegate(outline));
        // Expands the rows the model holds at this moment, so the model has to be filled and set
        // first.
        outline->expandAll();
        // Row 1 under the first group is "artist 2", so the highlighted row is an ordinary child
        // and not a group row.
        outline->setCurrentIndex(model->index(1, 0, model->index(0, 0)));
        outline->setFixedWidth(160);
        containers->addWidget(outline);
        // The local variable hides the member of the same name, hence the explicit this.
        this->outline = outline;

        // The item table with a column of buy buttons.
        QVariantList rows;
        // Fourteen prices in steps of 0.50, from "$0.99" for i = 0 to "$7.49" for i = 13, each
        // with two decimals.
        for (int i = 0; i < 14; ++i)
            rows.append(QStringLiteral("$%1").arg(0.99 + 0.5 * i, 0, 'f', 2));
        prices.setContent(rows);
        auto *table = new ZVTableView;
        ZVTableColumn price;
        price.identifier = price.title = QStringLiteral("Price");
        price.width = 90;
        table->addColumn(price);
        ZVTableColumn buy;
        buy.identifier = buy.title = QStringLiteral("Buy");
        // This column gets a delegate of its own that draws buy buttons; the price column keeps
        // the default cell.
        buy.cell = new ZVBuyButtonDelegate;
        buy.width = 80;
        table->addColumn(buy);
        table->setController(&prices);
        table->setFixedWidth(200);
        containers->addWidget(table);

        // The other containers have fixed widths of 160, 150, 160 and 200, so the tab view takes
        // what remains: 900 less 670 and the side margins of 24 leaves 206, minus the spacing.
        containers->addWidget(new ZVTabView, 1);
    }

    // Makes a one-segment button whose segment is as wide as the button itself, 64 pixels, so no
    // part of it is left uncovered.
    ZVBuyButton *buyButton(const QString &label)
    {
        auto *button = new ZVBuyButton;
        button->setSegmentCount(1);
        button->setLabel(label, 0);
        button->setWidth(64, 0);
        button->setFixedSize(64, 22);
        return button;
    }

    // Fills column 1 of a grid row; column 0 holds the caption. The widgets become the window's
    // children when the line is nested in the grid, and the closing stretch packs them to the
    // left.
    static void addRow(QGridLayout *grid, int row, const QList<QWidget *> &widgets)
    {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        for (QWidget *widget : widgets)
            line->addWidget(widget);
        line->addStretch();
        grid->addLayout(line, row, 1);
    }

    // Hover and press states that need events once the window is up.
    void pressAndHover()
    {
        // Sizes are set once the splits have real geometry. In the outer one, 70 and 80 plus the
        // 9-pixel divider make 159 of its 160 pixels.
        splits[0]->setSizes({70, 80});
        splits[1]->setSizes({120, 240});
        splits[2]->setSizes({40, 40});
        // The point lies near the middle of the 64x22 button. The press is held until the end of
        // the test, after both screenshots.
        QTest::mousePress(buyPressed, Qt::LeftButton, {}, QPoint(30, 11));
        sendEnter(rolloverHovered);
        sendEnter(linkHovered);
        // Comes last because a mouse press can move the keyboard focus, and the selected row
        // should be drawn in a focused outline.
        outline->setFocus();
    }

    // Declared before root so that it is destroyed after it: the table inside root was given this
    // controller's address.
    zv::ArrayController prices;
    ZVView root;
    ZVSelectionBar *bar = nullptr;
    ZVBuyButton *buyPressed = nullptr;
    ZVRolloverButton *rolloverHovered = nullptr;
    ZVHyperlinkButton *linkHovered = nullptr;
    ZVOutlineView *outline = nullptr;
    QList<ZVSplitView *> splits;
};

// Gives names such as controls-gallery-flat-active.png, so a run with flat images does not
// overwrite the files of a run with real ones.
QString screenshotPath(const QString &state)
{
    const QString folder = zv::test::screenshotFolder();
    return folder
           + QStringLiteral("/controls-gallery-%1-%2.png")
                 .arg(flatImages() ? QStringLiteral("flat") : QStringLiteral("real"), state);
}

} // namespace

TEST(ControlsGallery, ScreenshotsActiveAndInactive)
{
    Gallery gallery;
    // Stops the test here if the window is not active, since the "active" screenshot would then
    // show the wrong state.
    ASSERT_TRUE(controltests::activate(&gallery.root));
    gallery.pressAndHover();
    // Runs the event loop for a moment so that pending layout, hover and repaint work is finished
    // before the grab.
    QTest::qWait(100);
    EXPECT_EQ(gallery.bar->selectedSectionTag(), 1002);
    const QImage active = gallery.root.grab().toImage();
    EXPECT_TRUE(active.save(screenshotPath(QStringLiteral("active"))));

    // A second window takes the activation away, which puts the gallery into its inactive look
    // without hiding it. The check below confirms that it really lost the activation.
    QWidget other;
    other.resize(40, 40);
    other.move(950, 0);
    ASSERT_TRUE(controltests::activate(&other));
    ASSERT_FALSE(gallery.root.isActiveWindow());
    QTest::qWait(100);
    const QImage inactive = gallery.root.grab().toImage();
    EXPECT_TRUE(inactive.save(screenshotPath(QStringLiteral("inactive"))));
    // Activation changes what the window shows (scroller knobs, small transport buttons,
    // hover looks, the outline's selection).
    EXPECT_NE(active, inactive);
    // Pairs with the press in pressAndHover(), so that no mouse button stays down when the gallery
    // is destroyed.
    QTest::mouseRelease(gallery.buyPressed, Qt::LeftButton, {}, QPoint(30, 11));
}
