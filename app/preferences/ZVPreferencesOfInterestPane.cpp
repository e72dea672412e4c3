// The Of Interest pane: how often and how far back the watched artists, labels and genres are
// checked, what makes a release of interest, what else is followed and how it is highlighted.

#include "ZVPreferencesController.h"
#include "ZVPreferencesPanes.h"

#include "PreferencesResources.h"
#include "ZVAdvancedDownloadPreferencesController.h"
#include "ZVDownloadFolderStructureModel.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVHotKeyRecorder.h"
#include "ZVPreferenceBindings.h"

#include "QFAccessor.h"
#include "SignedAwsSearchRequest.h"

#include "ImageNamed.h"
#include "ZVAccountAccessor.h"
#include "ZVKeychain.h"
#include "ZVProgressIndicator.h"
#include "ZVTheme.h"

#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/Responder.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace preferencepanes;

// Builds four groups whose menus and check boxes are made by the shared helpers, each with its own
// defaults key. The highlight colour is the one setting handled by hand: a click opens the colour
// dialog, the dialog's result goes into the defaults, and the observer on that key repaints the
// swatch. The click handler therefore never touches the button's icon, and a colour changed
// elsewhere in the defaults shows up the same way.
QWidget *ZVPreferencesController::makeOfInterestPane()
{
    auto *checking = new QGroupBox(tr("Checking"));
    auto *form = new QFormLayout(checking);
    // Each menu has its own numbering: Never is 2 here but 3 in the removal menu below, so a
    // number means nothing without its key.
    form->addRow(tr("Check for new releases:"),
                 tagPopup({{tr("Every hour"), 0}, {tr("Every day"), 1}, {tr("Never"), 2}},
                          QStringLiteral("ofInterestCheckInterval"), _defaults));
    form->addRow(tr("Look back at most:"),
                 tagPopup({{tr("One week"), 0},
                           {tr("Two weeks"), 1},
                           {tr("Three weeks"), 2},
                           {tr("One month"), 3},
                           {tr("No limit"), 4}},
                          QStringLiteral("ofInterestCheckLimit"), _defaults));
    form->addRow(tr("Remove items added more than:"),
                 tagPopup({{tr("One day ago"), 0},
                           {tr("One week ago"), 1},
                           {tr("One month ago"), 2},
                           {tr("Never"), 3}},
                          QStringLiteral("ofInterestRemoveInterval"), _defaults));
    // Nothing is a choice like the other two, so the badges need no separate switch.
    form->addRow(
        tr("Badges count:"),
        tagPopup({{tr("Unviewed items"), 0}, {tr("Unplayed items"), 1}, {tr("Nothing"), 2}},
                 QStringLiteral("ofInterestBadgeType"), _defaults));

    auto *matching = new QGroupBox(tr("A release is of interest when it has"));
    auto *matchForm = new QVBoxLayout(matching);
    // The group's title and each box's text read as one sentence, so a reworded title has to fit
    // all four. Each box has its own key, and they can be on in any mix.
    matchForm->addWidget(
        checkBox(tr("An artist of interest"), QStringLiteral("ofInterestMatchArtist"), _defaults));
    matchForm->addWidget(
        checkBox(tr("A remixer of interest"), QStringLiteral("ofInterestMatchRemixer"), _defaults));
    matchForm->addWidget(
        checkBox(tr("A label of interest"), QStringLiteral("ofInterestMatchLabel"), _defaults));
    matchForm->addWidget(
        checkBox(tr("A genre of interest"), QStringLiteral("ofInterestMatchGenre"), _defaults));

    auto *sources = new QGroupBox(tr("Also follow"));
    auto *sourceForm = new QVBoxLayout(sources);
    sourceForm->addWidget(checkBox(tr("The artists and labels I subscribe to on Trackmoor"),
                                   QStringLiteral("ofInterestSourceMyTrackmoor"), _defaults));
    sourceForm->addWidget(checkBox(tr("The artists and labels of my downloads"),
                                   QStringLiteral("ofInterestSourceMyDownloads"), _defaults));

    auto *highlight = new QGroupBox(tr("Highlighting"));
    auto *highlightRow = new QHBoxLayout(highlight);
    highlightRow->addWidget(checkBox(tr("Highlight artists and labels of interest in lists"),
                                     QStringLiteral("ofInterestHighlightMatches"), _defaults));
    // The stretch keeps the colour button at the far edge, whatever the width of the pane.
    highlightRow->addStretch(1);
    auto *colour = new QPushButton;
    colour->setObjectName(QStringLiteral("highlightColourWell"));
    // Leaves an edge around the swatch of 32 by 14: 6 pixels at each side and 5 above and below.
    colour->setFixedSize(44, 24);
    // Used for the first painting and by the observer. It holds the button by value, as it
    // outlives this method, and reads the colour afresh at each call.
    auto showColour = [colour, this] {
        QColor current = ZVTheme::colourFromData(_defaults.dataForKey(kHighlightColourKey));
        // A missing or unreadable colour shows the theme's default without storing it, so a later
        // change of that default still reaches users who never chose a colour.
        if (!current.isValid())
            current = ZVTheme::defaultOfInterestHighlightColour();
        QPixmap swatch(32, 14);
        swatch.fill(current);
        colour->setIcon(QIcon(swatch));
        // The icon size has to match the swatch, since a smaller one would shrink it: 16 by 16
        // would show it as 16 by 7.
        colour->setIconSize(swatch.size());
    };
    showColour();
    _defaults.addObserver(
        kHighlightColourKey,
        [colour, showColour](const QString &, const QVariant &) {
            // With the button as the context, the repainting runs in its thread, and a queued call
            // is dropped if the button has been deleted.
            QMetaObject::invokeMethod(colour, showColour);
        },
        colour);
    // getColor waits until the dialog is closed and starts from the colour in use, or from the
    // theme's default if none is stored.
    connect(colour, &QPushButton::clicked, this, [this] {
        QColor current = ZVTheme::colourFromData(_defaults.dataForKey(kHighlightColourKey));
        const QColor chosen = QColorDialog::getColor(
            current.isValid() ? current : ZVTheme::defaultOfInterestHighlightColour(), _window,
            tr("Highlight Colour"));
        // Cancelling gives an invalid colour, which leaves the stored one as it is.
        if (chosen.isValid())
            _defaults.setObject(ZVTheme::dataForColour(chosen), kHighlightColourKey);
    });
    highlightRow->addWidget(colour);

    return makePane({checking, matching, sources, highlight});
}
