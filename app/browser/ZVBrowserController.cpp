#include "ZVBrowserController.h"

#include "AppControllerInterface.h"
#include "ZVBrowserSourceItem.h"
#include "ZVPlaceholderController.h"

#include "ZVObject.h"
#include "ZVPerformer.h"

#include "ZVView.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTabWidget>

ZVBrowserController &ZVBrowserController::sharedInstance()
{
    // Lives for the rest of the process; its view is never destroyed after the application.
    static ZVBrowserController *shared = new ZVBrowserController;
    return *shared;
}

ZVBrowserController::ZVBrowserController()
{
    auto *view = new ZVView;
    _stack = new QStackedLayout(view);

    auto *placeholder = new QLabel(tr("No Pages Open"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150);"));
    QFont font = placeholder->font();
    font.setPixelSize(18);
    font.setBold(true);
    placeholder->setFont(font);
    _placeholderLabel = placeholder;
    _stack->addWidget(placeholder);

    auto *tabs = new QTabWidget;
    tabs->setDocumentMode(true);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    _tabView = tabs;
    _stack->addWidget(tabs);
    connect(tabs, &QTabWidget::tabCloseRequested, this, &ZVBrowserController::closeTab);

    setView(view);
    awakeFromNib();

    _browserSourceItem = std::make_shared<ZVBrowserSourceItem>();
    _browserSourceItem->setController(this);
    setSourceItem(_browserSourceItem);
    updatePlaceholder();
}

void ZVBrowserController::showViewFromController(ZVController *controller, const QString &title,
                                                 const QImage &icon, bool makeActive)
{
    Q_ASSERT(controller && controller->view() && controller != this);
    if (!controller || !controller->view() || controller == this)
        return;

    int index = _tabView->indexOf(controller->view());
    if (index < 0) {
        controller->setParent(this);
        index = _tabView->addTab(controller->view(), QPixmap::fromImage(icon), title);
        // A page deleted by someone else takes its view, and so its tab, with it.
        connect(controller, &QObject::destroyed, this, &ZVBrowserController::updatePlaceholder,
                Qt::QueuedConnection);
    } else {
        _tabView->setTabText(index, title);
        _tabView->setTabIcon(index, QPixmap::fromImage(icon));
    }
    _tabView->setTabToolTip(index, title);
    updatePlaceholder();

    if (!makeActive)
        return;
    _tabView->setCurrentIndex(index);
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(_browserSourceItem.get());
}

ZVController *ZVBrowserController::selectedController() const
{
    return controllerOfTab(_tabView->currentIndex());
}

ZVController *ZVBrowserController::controllerOfTab(int index) const
{
    QWidget *page = _tabView->widget(index);
    if (!page)
        return nullptr;
    const QList<ZVController *> pages = findChildren<ZVController *>(Qt::FindDirectChildrenOnly);
    for (ZVController *controller : pages) {
        if (controller->view() == page)
            return controller;
    }
    return nullptr;
}

void ZVBrowserController::closeTab(int index)
{
    ZVController *controller = controllerOfTab(index);
    _tabView->removeTab(index);
    // Deleted later: the close request may come from inside the tab bar's event handling.
    if (controller)
        controller->deleteLater();
    updatePlaceholder();
}

bool ZVBrowserController::canCloseTab() const
{
    return _tabView && _tabView->count() > 0;
}

void ZVBrowserController::closeVisibleTab()
{
    if (canCloseTab())
        closeTab(_tabView->currentIndex());
}

void ZVBrowserController::updatePlaceholder()
{
    if (_stack && _tabView && _placeholderLabel)
        _stack->setCurrentWidget(_tabView->count() > 0 ? static_cast<QWidget *>(_tabView)
                                                       : _placeholderLabel);
}

void ZVBrowserController::showObject(const ZVObjectPtr &object, bool makeActive)
{
    if (object)
        showPlaceholderPage(zvObjectVariant(object), object->name(), makeActive);
}

void ZVBrowserController::showPerformer(const ZVPerformerPtr &performer, bool makeActive)
{
    if (performer)
        showPlaceholderPage(zvObjectVariant(performer), performer->name(), makeActive);
}

void ZVBrowserController::searchForAllMatching(const QString &text)
{
    showPlaceholderPage(text, text, true);
}

void ZVBrowserController::showPlaceholderPage(const QVariant &representedObject,
                                              const QString &title, bool makeActive)
{
    const ZVObjectPtr object = zvObjectFromVariant<ZVObject>(representedObject);
    for (int index = 0; index < _tabView->count(); ++index) {
        ZVController *page = controllerOfTab(index);
        if (!page)
            continue;
        const QVariant shown = page->representedObject();
        const bool equal = object ? ZVObject::isEqual(object, zvObjectFromVariant<ZVObject>(shown))
                                  : (!zvObjectFromVariant<ZVObject>(shown)
                                     && shown == representedObject);
        if (equal) {
            showViewFromController(page, title, QImage(), makeActive);
            return;
        }
    }
    auto *page = new ZVPlaceholderController(title);
    page->setRepresentedObject(representedObject);
    showViewFromController(page, title, QImage(), makeActive);
}
