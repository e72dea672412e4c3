/*
 * Places a one-field filter bar above a list and narrows the list's array controller as the user
 * types. Each text change runs through doSearch to applyFilter, which installs a predicate that
 * asks matches() about each row. An empty text, or hiding the bar, takes the predicate away and
 * posts a notification that the filter was reset. The bar counts as shown while its view has a
 * parent widget. It is placed either in the list's box layout or, without one, by moving the
 * list's geometry, and hiding chooses between the same two ways.
 */
#include "ZVSearchBarController.h"

#include "ImageNamed.h"
#include "ListResources.h"
#include "ZVRolloverButton.h"
#include "foundation/NotificationCenter.h"
#include "ui/ArrayController.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QWidget>

namespace {

// Duration of the slide, in milliseconds.
constexpr int kSlideMs = 150;

bool searchBarContainsText(const QVariant &value, const QString &text)
{
    return value.toString().contains(text, Qt::CaseInsensitive);
}

void animateGeometry(QWidget *widget, const QRect &to)
{
    // No start value is set, so the slide begins at the widget's present geometry. The widget is
    // the animation's parent, so an animation still running ends with it.
    auto *animation = new QPropertyAnimation(widget, "geometry", widget);
    animation->setDuration(kSlideMs);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The box layout of the relative view's superview that holds it, if any.
QBoxLayout *hostLayout(QWidget *relativeView)
{
    QWidget *parent = relativeView ? relativeView->parentWidget() : nullptr;
    auto *box = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
    // A box layout that doesn't hold the view directly is no use, since the bar is inserted at the
    // view's index; the caller then falls back to geometry.
    return box && box->indexOf(relativeView) >= 0 ? box : nullptr;
}

} // namespace

ZVSearchBarController::ZVSearchBarController(QObject *parent)
    : QObject(parent)
{
    zvInitListResources();
    _view = new QWidget;
    _view->setFixedHeight(kBarHeight);
    _view->setAutoFillBackground(true);
    QPalette palette = _view->palette();
    palette.setColor(QPalette::Window, QColor(48, 48, 48));
    _view->setPalette(palette);
    auto *layout = new QHBoxLayout(_view);
    layout->setContentsMargins(8, 3, 8, 3);
    _searchField = new QLineEdit(_view);
    _searchField->setPlaceholderText(tr("Filter"));
    _searchField->setAccessibleName(_searchField->placeholderText());
    _searchField->setClearButtonEnabled(true);
    layout->addWidget(_searchField, 1);
    _closeButton = new ZVRolloverButton(_view);
    _closeButton->setNormalImage(zvImageNamed(QStringLiteral("close_13")));
    _closeButton->setRolloverImage(zvImageNamed(QStringLiteral("close_rollover_13")));
    _closeButton->setPressedImage(zvImageNamed(QStringLiteral("close_pressed_13")));
    _closeButton->setToolTip(tr("Close search bar"));
    _closeButton->setFixedSize(13, 13);
    layout->addWidget(_closeButton);
    // The lambdas drop the arguments of the signals, a text and a checked flag, because these
    // methods take a QObject sender instead.
    connect(_searchField, &QLineEdit::textChanged, this, [this] { doSearch(); });
    connect(_closeButton, &QAbstractButton::clicked, this, [this] { hideSearchBar(); });
}

ZVSearchBarController::~ZVSearchBarController()
{
    delete _view;
}

bool ZVSearchBarController::isShown() const
{
    return _view->parentWidget() != nullptr;
}

QStringList ZVSearchBarController::searchKeyPaths() const
{
    // The prefix "self" is left out and any other is put in front: "name" stays "name" for "self"
    // and becomes "object.name" for "object".
    const QString base = _prefix == QLatin1String("self") ? QString() : _prefix + u'.';
    auto path = [&base](const char *key) -> QString { return base + QString::fromLatin1(key); };
    switch (_searchType) {
    case 1:
        return {path("name"), path("label.name"), QStringLiteral("ANY ") + path("performers.name")};
    case 2:
        return {path("name"), path("information")};
    // Any type other than 1 and 2 gets this fullest set of paths.
    default:
        return {path("name"), path("mixName"), path("label.name"), path("genre.name"),
                QStringLiteral("ANY ") + path("performers.name")};
    }
}

bool ZVSearchBarController::matches(const QVariant &row, const QString &text) const
{
    const zv::ArrayController *controller = _arrayController;
    if (!controller)
        return false;
    const QStringList paths = searchKeyPaths();
    for (const QString &path : paths) {
        if (path.startsWith(QLatin1String("ANY "))) {
            // The to-many: any member's value at the last key.
            const QString rest = path.mid(4);
            // Splits the path at its last dot: "ANY object.performers.name" gives the members at
            // "object.performers" and the key "name" to read from each. The paths built by
            // searchKeyPaths with "ANY " always contain such a dot.
            const qsizetype dot = rest.lastIndexOf(u'.');
            const QVariant members = controller->valueForKeyPath(row, rest.left(dot));
            const QString key = rest.mid(dot + 1);
            for (const QVariant &member : members.toList())
                if (searchBarContainsText(controller->valueForKeyPath(member, key), text))
                    return true;
        } else if (searchBarContainsText(controller->valueForKeyPath(row, path), text)) {
            return true;
        }
    }
    return false;
}

void ZVSearchBarController::applyFilter()
{
    if (!_arrayController)
        return;
    const QString text = _searchField->text();
    // An empty text means no filter, so the predicate is removed and listeners are told, as in
    // reset().
    if (text.isEmpty()) {
        _arrayController->setFilterPredicate(nullptr);
        zv::NotificationCenter::defaultCenter().post(ZVSearchBarControllerDidResetFilter, this);
        return;
    }
    // The array controller keeps the predicate and may outlive this object; the guarded pointer
    // then makes it reject rows instead of calling a deleted controller. The text is a copy, but
    // the prefix and search type are read afresh for each row.
    QPointer<ZVSearchBarController> self(this);
    _arrayController->setFilterPredicate(
        [self, text](const QVariant &row) { return self && self->matches(row, text); });
}

void ZVSearchBarController::doSearch(QObject *)
{
    applyFilter();
}

void ZVSearchBarController::showSearchBar(QObject *)
{
    // An open bar only gets the focus; placing it again would lower the list a second time.
    if (isShown()) {
        _searchField->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *relative = _relativeView;
    QWidget *superview = relative ? relative->parentWidget() : nullptr;
    if (!superview)
        return;
    if (QBoxLayout *box = hostLayout(relative)) {
        // A laid-out list: the bar takes its strip in the layout, above the list.
        box->insertWidget(box->indexOf(relative), _view);
        _view->show();
    } else {
        const QRect bounds = superview->rect();
        _view->setParent(superview);
        // Starts just above the superview's upper edge, out of sight, and slides down from there.
        _view->setGeometry(bounds.x(), -kBarHeight, bounds.width(), kBarHeight);
        _view->show();
        QRect shrunk = relative->geometry();
        // The extra pixel matches the bar's resting place one pixel down: for a list at y 0 the
        // bar covers rows 1 to 25 and the list begins at 26.
        shrunk.setTop(shrunk.top() + kBarHeight + 1);
        animateGeometry(relative, shrunk);
        animateGeometry(_view, QRect(bounds.x(), bounds.y() + 1, bounds.width(), kBarHeight));
    }
    _searchField->setFocus(Qt::OtherFocusReason);
    // With nothing selected and the cursor at the end, typing extends the text instead of
    // replacing it.
    _searchField->deselect();
    _searchField->setCursorPosition(int(_searchField->text().size()));
}

void ZVSearchBarController::hideSearchBar(QObject *)
{
    if (!isShown())
        return;
    QWidget *relative = _relativeView;
    if (QBoxLayout *box = relative ? hostLayout(relative) : nullptr) {
        box->removeWidget(_view);
    } else if (relative) {
        QRect grown = relative->geometry();
        // The bar's fixed height of 25 plus 1, the same 26 pixels that showSearchBar takes from
        // the list's top.
        grown.setTop(grown.top() - _view->height() - 1);
        relative->setGeometry(grown);
    }
    _view->hide();
    // Ends the shown state, as isShown() looks at the parent alone; removeWidget leaves the bar a
    // child of the superview.
    _view->setParent(nullptr);
    reset();
}

void ZVSearchBarController::reset(QObject *)
{
    {
        // Without the blocker, clearing a filled field would run applyFilter through textChanged
        // and the notification would go out twice. An already empty field sends no signal, so the
        // steps below are done directly in either case.
        const QSignalBlocker blocker(_searchField);
        _searchField->clear();
    }
    if (_arrayController)
        _arrayController->setFilterPredicate(nullptr);
    if (_relativeView)
        _relativeView->setFocus(Qt::OtherFocusReason);
    zv::NotificationCenter::defaultCenter().post(ZVSearchBarControllerDidResetFilter, this);
}
