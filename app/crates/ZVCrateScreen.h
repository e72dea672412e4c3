#pragma once

#include "ZVCrateSection.h"

#include <QCoreApplication>
#include <QList>

class QBoxLayout;
class QLabel;
class QPushButton;
class ZVCrateController;
class ZVCrateSummaryBar;
class ZVCrateSummaryView;
class ZVSelectionBar;
class ZVSplitView;
class ZVView;

// The crate screen's widgets, built once: the section bar with the settings, clear, share and
// check-out buttons, the summary row with the crate's name and totals, the lists beside the
// summary view of the totals by kind, and each section's view, table, columns and menus. The
// controls send the controller's commands; the tables have the controller as delegate. The
// widgets belong to the root view, which the controller takes as its view.
class ZVCrateScreen
{
    Q_DECLARE_TR_FUNCTIONS(ZVCrateController)

public:
    ZVCrateScreen(ZVCrateController &controller, QList<ZVCrateSection> &sections);

    ZVView *view() const { return _view; }
    ZVSelectionBar *selectionBar() const { return _selectionBar; }
    // Where the summary bar of the crate's totals sits (between the section bar and the
    // lists), with the summary label.
    QBoxLayout *summaryBarLayout() const { return _summaryBarLayout; }
    QLabel *crateSummaryLabel() const { return _crateSummaryLabel; }
    ZVCrateSummaryBar *summaryBar() const { return _summaryBar; }
    ZVCrateSummaryView *summaryView() const { return _summaryView; }
    ZVSplitView *mainSplitView() const { return _mainSplitView; }
    // Holds the current section's view.
    ZVView *contentView() const { return _contentView; }
    QPushButton *uploadButton() const { return _uploadButton; }
    QPushButton *shareButton() const { return _shareButton; }
    QPushButton *clearButton() const { return _clearButton; }
    QPushButton *settingsButton() const { return _settingsButton; }

private:
    void buildBar();
    void buildSummaryRow();
    void buildLists();
    void buildSection(ZVCrateSection &section);
    void addColumns(ZVCrateSection &section);
    void setUpTable(ZVCrateSection &section);

    ZVCrateController &_controller;
    ZVView *_view = nullptr;
    ZVSelectionBar *_selectionBar = nullptr;
    QBoxLayout *_summaryBarLayout = nullptr;
    QLabel *_crateSummaryLabel = nullptr;
    ZVCrateSummaryBar *_summaryBar = nullptr;
    ZVCrateSummaryView *_summaryView = nullptr;
    ZVSplitView *_mainSplitView = nullptr;
    ZVView *_contentView = nullptr;
    QPushButton *_uploadButton = nullptr;
    QPushButton *_shareButton = nullptr;
    QPushButton *_clearButton = nullptr;
    QPushButton *_settingsButton = nullptr;
};
