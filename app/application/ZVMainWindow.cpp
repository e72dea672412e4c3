/*
 * Builds the window's fixed frame once, in the constructor: the menu row, the split view with
 * source list and content container, and the bottom bar's status label. The menu bar, the content
 * container and the title bar start out empty, and callers fill them through the accessors and
 * setTitleBarViews. After that the window only turns two events into signals, a refused close into
 * closeRequested and a gained activation into didBecomeKey.
 */
#include "ZVMainWindow.h"

#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVSplitView.h"
#include "ZVTheme.h"
#include "ZVView.h"
#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Used twice, as the source list's first width and as the bottom bar's left margin, so that the
// status text starts where the content starts.
constexpr int kSourceListWidth = 200;
constexpr int kMenuRowHeight = 20;

} // namespace

ZVMainWindow::ZVMainWindow(QWidget *parent)
    : ZVWindow(parent)
{
    setWindowTitle(QStringLiteral("Zarvel"));
    setObjectName(QStringLiteral("mainWindow"));
    resize(1100, 700);
    setMinimumSize(760, 420);

    auto *menuRow = new ZVMenuBarView;
    menuRow->setObjectName(QStringLiteral("menuRow"));
    menuRow->setFixedHeight(kMenuRowHeight);
    auto *menuLayout = new QHBoxLayout(menuRow);
    menuLayout->setContentsMargins(6, 0, 6, 0);
    _menuBar = new QMenuBar(menuRow);
    // Without this a desktop with a global menu bar would take the menus out of this row and leave
    // it empty.
    _menuBar->setNativeMenuBar(false);
    _menuBar->setStyleSheet(
        QStringLiteral("QMenuBar { background: transparent; color: #d8d8d8; font-size: 12px; }"
                       "QMenuBar::item { background: transparent; padding: 2px 8px; }"
                       "QMenuBar::item:selected { background: #4a4a4a; color: white; }"
                       "QMenuBar::item:disabled { color: #777777; }"));
    menuLayout->addWidget(_menuBar);
    menuLayout->addStretch(1);
    setMenuRow(menuRow);

    // The divider between source list and content is one black line, painted by the split
    // view's own handle: a style sheet here would style every widget of every page below it
    // (each polished through the style sheet's rules, a few hundred kB of heap per page).
    _mainSplitView = new ZVSplitView(Qt::Horizontal);
    _mainSplitView->setObjectName(QStringLiteral("mainSplitView"));
    _sourceListView = new SourceListView(_mainSplitView);
    _sourceListView->setMinimumWidth(150);
    _mainView = new ZVView(_mainSplitView);
    _mainView->setObjectName(QStringLiteral("mainView"));
    _mainView->setDrawsBorder(false);
    auto *mainLayout = new QVBoxLayout(_mainView);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    _mainSplitView->addWidget(_sourceListView);
    _mainSplitView->addWidget(_mainView);
    // Extra width goes to the content alone: widening the window from 1100 to 1300 leaves the
    // source list at 200. The first sizes, 200 and 900, add up to the window's starting width.
    _mainSplitView->setStretchFactor(0, 0);
    _mainSplitView->setStretchFactor(1, 1);
    _mainSplitView->setSizes({kSourceListWidth, 900});
    setContentView(_mainSplitView);

    _summaryLabel = new QLabel(bottomBar());
    _summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    _summaryLabel->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = _summaryLabel->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    _summaryLabel->setPalette(labelPalette);
    QFont font = _summaryLabel->font();
    font.setPixelSize(11);
    _summaryLabel->setFont(font);
    auto *bottomLayout = new QHBoxLayout(bottomBar());
    bottomLayout->setContentsMargins(kSourceListWidth, 0, 8, 0);
    bottomLayout->addWidget(_summaryLabel, 1);
}

ZVMainWindow::~ZVMainWindow() = default;

void ZVMainWindow::setTitleBarViews(QWidget *left, QWidget *centre, QWidget *right)
{
    titleBar()->setLeftView(left);
    titleBar()->setCenterView(centre);
    titleBar()->setRightView(right);
}

void ZVMainWindow::closeEvent(QCloseEvent *event)
{
    // The flag starts out false, so a close is refused and only announced until
    // setAllowsClose(true) has been called. The accepted close emits nothing, which keeps the quit
    // from being asked for a second time.
    if (_allowsClose) {
        event->accept();
        return;
    }
    event->ignore();
    Q_EMIT closeRequested();
}

void ZVMainWindow::changeEvent(QEvent *event)
{
    ZVWindow::changeEvent(event);
    // The event comes when activation is lost as well as gained; only the gain is reported.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT didBecomeKey();
}
