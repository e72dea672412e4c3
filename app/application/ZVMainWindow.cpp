#include "ZVMainWindow.h"

#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVTheme.h"
#include "ZVView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kTitleBarHeight = 58;
constexpr int kBottomBarHeight = 25;
constexpr int kSourceListWidth = 200;

} // namespace

ZVMainWindow::ZVMainWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Zarvel"));
    setObjectName(QStringLiteral("mainWindow"));
    resize(1100, 700);
    setMinimumSize(760, 420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _titleBar = new QWidget(this);
    _titleBar->setObjectName(QStringLiteral("titleBar"));
    _titleBar->setFixedHeight(kTitleBarHeight);
    _titleBar->setAutoFillBackground(true);
    QPalette titlePalette = _titleBar->palette();
    titlePalette.setColor(QPalette::Window, QColor(48, 48, 48));
    _titleBar->setPalette(titlePalette);
    _titleBarLayout = new QHBoxLayout(_titleBar);
    _titleBarLayout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(_titleBar);

    _mainSplitView = new QSplitter(Qt::Horizontal, this);
    _mainSplitView->setObjectName(QStringLiteral("mainSplitView"));
    _mainSplitView->setHandleWidth(1);
    _mainSplitView->setChildrenCollapsible(false);
    // The divider between source list and content is black.
    _mainSplitView->setStyleSheet(QStringLiteral("QSplitter::handle { background: black; }"));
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
    _mainSplitView->setStretchFactor(0, 0);
    _mainSplitView->setStretchFactor(1, 1);
    _mainSplitView->setSizes({kSourceListWidth, 900});
    layout->addWidget(_mainSplitView, 1);

    _bottomBar = new QWidget(this);
    _bottomBar->setObjectName(QStringLiteral("bottomBar"));
    _bottomBar->setFixedHeight(kBottomBarHeight);
    _bottomBar->setAutoFillBackground(true);
    QPalette bottomPalette = _bottomBar->palette();
    bottomPalette.setColor(QPalette::Window, QColor(40, 40, 40));
    _bottomBar->setPalette(bottomPalette);
    _summaryLabel = new QLabel(_bottomBar);
    _summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    _summaryLabel->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = _summaryLabel->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    _summaryLabel->setPalette(labelPalette);
    QFont font = _summaryLabel->font();
    font.setPixelSize(11);
    _summaryLabel->setFont(font);
    auto *bottomLayout = new QHBoxLayout(_bottomBar);
    bottomLayout->setContentsMargins(kSourceListWidth, 0, 8, 0);
    bottomLayout->addWidget(_summaryLabel, 1);
    layout->addWidget(_bottomBar);
}

ZVMainWindow::~ZVMainWindow() = default;

void ZVMainWindow::setTitleBarViews(QWidget *left, QWidget *centre, QWidget *right)
{
    while (QLayoutItem *item = _titleBarLayout->takeAt(0))
        delete item;
    if (left)
        _titleBarLayout->addWidget(left, 0, Qt::AlignLeft | Qt::AlignVCenter);
    _titleBarLayout->addStretch(1);
    if (centre)
        _titleBarLayout->addWidget(centre, 0, Qt::AlignCenter);
    _titleBarLayout->addStretch(1);
    if (right)
        _titleBarLayout->addWidget(right, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void ZVMainWindow::closeEvent(QCloseEvent *event)
{
    if (_allowsClose) {
        event->accept();
        return;
    }
    event->ignore();
    Q_EMIT closeRequested();
}

void ZVMainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT didBecomeKey();
}
