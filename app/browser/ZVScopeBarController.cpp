/*
 * Builds a filter bar, places it above a list's view and turns its choices and typed text into a
 * predicate on the array controller. A click on a genre button goes through selectItem, and Return
 * in the search field through doSearch; both end in applyFilter, which sets the predicate and then
 * rebuilds the buttons from the rows. Whether the bar is shown is judged by its having a parent
 * widget, so placing it in a superview and detaching it are what open and close it. Row values are
 * read by key paths that start with the prefix, which must therefore suit the listed rows.
 */
#include "ZVScopeBarController.h"

#include "FlushLayout.h"
#include "ZVKeyValue.h"
#include "ZVRolloverButton.h"
#include "ZVTextStyle.h"
#include "ImageNamed.h"
#include "ListResources.h"

#include "ui/ArrayController.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QToolButton>

#include <algorithm>

namespace {

// The bar's strip: a light gradient with a line along its bottom.
class ScopeBarView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(232, 232, 232));
        gradient.setColorAt(1, QColor(204, 204, 204));
        painter.fillRect(rect(), gradient);
        painter.setPen(QColor(150, 150, 150));
        // The last pixel row inside the widget: y = 24 for a bar 25 high.
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

bool scopeBarContainsText(const QVariant &value, const QString &text)
{
    return value.toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

ZVScopeBarController::ZVScopeBarController(QObject *parent)
    : QObject(parent)
    , _artistFilter(allItem())
    , _labelFilter(allItem())
    , _genreFilter(allItem())
{
    setupViews();
}

ZVScopeBarController::~ZVScopeBarController()
{
    // A detached bar has no parent widget that would delete it.
    if (_scopeBar && !_scopeBar->parentWidget())
        delete _scopeBar;
}

QString ZVScopeBarController::allItem()
{
    return tr("All");
}

void ZVScopeBarController::setupViews()
{
    zvInitListResources();
    _scopeBar = new ScopeBarView;
    _scopeBar->setFixedHeight(kBarHeight);
    auto *row = new QHBoxLayout(_scopeBar);
    row->setContentsMargins(8, 0, 6, 0);
    row->setSpacing(4);
    _groupLabel = new QLabel;
    const QFont bold = zvBoldFont(_groupLabel->font(), 12);
    _groupLabel->setFont(bold);
    row->addWidget(_groupLabel);
    _itemsLayout = new QHBoxLayout;
    _itemsLayout->setSpacing(2);
    row->addLayout(_itemsLayout);
    row->addStretch(1);
    _items = new QButtonGroup(this);
    _items->setExclusive(true);
    // selectItem gets the button's text as the choice, so the texts must be the exact names that
    // the predicate compares, or allItem() for no restriction.
    connect(_items, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        if (!_scopeBarReloadInProgress)
            selectItem(0, button->text());
    });

    _accessoryView = new QWidget;
    auto *find = zv::flushRow(_accessoryView, 6);
    auto *label = new QLabel(tr("%1:").arg(tr("Find")));
    label->setFont(bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.45, 0.45, 0.45));
    label->setPalette(palette);
    find->addWidget(label);
    _searchField = new QLineEdit;
    _searchField->setFixedSize(180, 20);
    _searchField->setPlaceholderText(tr("Filter List"));
    _searchField->setAccessibleName(_searchField->placeholderText());
    _searchField->setClearButtonEnabled(true);
    // Typed text takes effect on Return, not with each key.
    connect(_searchField, &QLineEdit::returnPressed, this, &ZVScopeBarController::doSearch);
    find->addWidget(_searchField);
    auto *close = new ZVRolloverButton;
    close->setNormalImage(zvImageNamed(QStringLiteral("close_13")));
    close->setRolloverImage(zvImageNamed(QStringLiteral("close_rollover_13")));
    close->setPressedImage(zvImageNamed(QStringLiteral("close_pressed_13")));
    close->setFixedSize(13, 13);
    close->setToolTip(tr("Close Filter bar"));
    connect(close, &QAbstractButton::clicked, this, &ZVScopeBarController::closeScopeBar);
    _closeButton = close;
    find->addWidget(close);
    row->addWidget(_accessoryView);
}

QString ZVScopeBarController::keyPath(const QString &property) const
{
    // With the default prefix "label.name" becomes "self.label.name"; with the prefix "object" it
    // becomes "object.label.name".
    return _prefix + QLatin1Char('.') + property;
}

bool ZVScopeBarController::isShown() const
{
    return _scopeBar && _scopeBar->parentWidget();
}

void ZVScopeBarController::showScopeBar()
{
    if (isShown()) {
        _searchField->setFocus();
        return;
    }
    // Without a view to sit above, or with one that has no parent, there is nowhere to put the bar
    // and it stays closed.
    QWidget *superview = _relativeView ? _relativeView->parentWidget() : nullptr;
    if (!superview)
        return;
    if (auto *layout = qobject_cast<QBoxLayout *>(superview->layout())) {
        // Inserting at the list's own index pushes the list one place down. The layout also makes
        // the bar a child of the superview, which turns isShown() true.
        layout->insertWidget(layout->indexOf(_relativeView), _scopeBar);
    } else {
        _scopeBar->setParent(superview);
        _scopeBar->setGeometry(0, 0, superview->width(), kBarHeight);
        QRect frame = _relativeView->geometry();
        // setTop moves the upper edge and leaves the bottom where it is: a list at y 0 and 400
        // high becomes one at y 25 and 375 high.
        frame.setTop(frame.top() + kBarHeight);
        _relativeView->setGeometry(frame);
    }
    _scopeBar->show();
    // Has to follow the placement, since reloadScopeBar does nothing while the bar has no parent.
    reloadScopeBar();
    _searchField->setFocus();
    _searchField->end(false);
}

void ZVScopeBarController::closeScopeBar()
{
    if (!isShown())
        return;
    QWidget *superview = _scopeBar->parentWidget();
    if (auto *layout = qobject_cast<QBoxLayout *>(superview->layout())) {
        layout->removeWidget(_scopeBar);
    } else if (_relativeView) {
        QRect frame = _relativeView->geometry();
        // Gives the list back the 25 pixels that showScopeBar took from its top.
        frame.setTop(frame.top() - kBarHeight);
        _relativeView->setGeometry(frame);
    }
    _scopeBar->hide();
    // Losing the parent is what makes isShown() false; removing the bar from the layout alone
    // leaves it a child of the superview.
    _scopeBar->setParent(nullptr);
    reset();
}

void ZVScopeBarController::doSearch()
{
    applyFilter();
}

void ZVScopeBarController::reset()
{
    // The buttons are not rebuilt here. closeScopeBar detaches the bar before calling this, and
    // the next showScopeBar builds them from these values.
    _artistFilter = _labelFilter = _genreFilter = allItem();
    _searchField->clear();
    if (_arrayController)
        _arrayController->setFilterPredicate({});
    if (_relativeView)
        _relativeView->setFocus();
}

void ZVScopeBarController::applyFilter()
{
    if (!_arrayController)
        return;
    // The filters are copied into locals because the predicate captures by value and doesn't touch
    // this object. A later choice thus takes effect only through another applyFilter.
    const QString all = allItem();
    const QString artist = _artistFilter;
    const QString label = _labelFilter;
    const QString genre = _genreFilter;
    const QString text = _searchField->text();
    const int type = _filterType;
    if (artist == all && label == all && genre == all && text.isEmpty()) {
        // With nothing to filter by, an empty predicate lets the rows through without any key path
        // being read.
        _arrayController->setFilterPredicate({});
        reloadScopeBar();
        return;
    }
    const QString name = keyPath(QStringLiteral("name"));
    const QString mixName = keyPath(QStringLiteral("mixName"));
    const QString labelName = keyPath(QStringLiteral("label.name"));
    const QString genreName = keyPath(QStringLiteral("genre.name"));
    const QString performers = keyPath(QStringLiteral("performers"));
    const QString information = keyPath(QStringLiteral("information"));
    auto performerNames = [performers](const QVariant &row) {
        QStringList names;
        for (const QVariant &performer : zvValueForKeyPath(row, performers).toList())
            names.append(zvValueForKeyPath(performer, QStringLiteral("name")).toString());
        return names;
    };
    _arrayController->setFilterPredicate([=](const QVariant &row) {
        // The chosen names must all match exactly, case included; the text needs just one match
        // among several fields. With genre "House" and text "deep", a House row named "Deep Blue"
        // passes, while a Techno row of that name is dropped before its text is looked at.
        if (artist != all && !performerNames(row).contains(artist))
            return false;
        if (label != all && zvValueForKeyPath(row, labelName).toString() != label)
            return false;
        if (genre != all && zvValueForKeyPath(row, genreName).toString() != genre)
            return false;
        if (text.isEmpty())
            return true;
        if (scopeBarContainsText(zvValueForKeyPath(row, name), text))
            return true;
        // For charts the search ends here, with name and information; label and performers are not
        // consulted.
        if (type == Charts)
            return scopeBarContainsText(zvValueForKeyPath(row, information), text);
        if (type == Tracks && scopeBarContainsText(zvValueForKeyPath(row, mixName), text))
            return true;
        if (scopeBarContainsText(zvValueForKeyPath(row, labelName), text))
            return true;
        const QStringList names = performerNames(row);
        return std::any_of(names.begin(), names.end(),
                           [&text](const QString &n) { return n.contains(text, Qt::CaseInsensitive); });
    });
    reloadScopeBar();
}

int ZVScopeBarController::numberOfGroups() const
{
    // One group is announced although itemsForGroup and labelForGroup also answer for groups 1 and
    // 2. reloadScopeBar draws group 0 alone.
    return _filterType == Tracks || _filterType == Releases ? 1 : 0;
}

QStringList ZVScopeBarController::itemsForGroup(int group) const
{
    QStringList names;
    if ((_filterType == Tracks || _filterType == Releases) && _arrayController) {
        // Genres come from the unfiltered content while no text is typed. From the arranged rows,
        // choosing House in a list of House and Techno would leave only "All" and "House", with no
        // direct way to Techno. With text typed, just the genres among the rows still listed are
        // offered.
        const QVariantList rows = group == 0 && _searchField->text().isEmpty()
                                      ? _arrayController->content()
                                      : _arrayController->arrangedObjects();
        QSet<QString> seen;
        for (const QVariant &row : rows) {
            QStringList found;
            if (group == 0) {
                found.append(zvValueForKeyPath(row, keyPath(QStringLiteral("genre.name"))).toString());
            } else if (group == 1) {
                for (const QVariant &p : zvValueForKeyPath(row, keyPath(QStringLiteral("performers"))).toList())
                    found.append(zvValueForKeyPath(p, QStringLiteral("name")).toString());
            } else if (group == 2) {
                found.append(zvValueForKeyPath(row, keyPath(QStringLiteral("label.name"))).toString());
            }
            for (const QString &n : found) {
                // Rows without a value add nothing, and a name shared by many rows is listed once.
                if (!n.isEmpty() && !seen.contains(n)) {
                    seen.insert(n);
                    names.append(n);
                }
            }
        }
        // QString's plain ordering goes by character code, so "Zouk" comes before "ambient".
        std::sort(names.begin(), names.end());
    }
    // Added after the sort so that it stays first. For charts, or without an array controller, it
    // is the whole list.
    names.prepend(allItem());
    return names;
}

QString ZVScopeBarController::labelForGroup(int group) const
{
    if (_filterType != Tracks && _filterType != Releases)
        return {};
    switch (group) {
    case 0:
        return tr("Genres:");
    case 1:
        return tr("Artists:");
    case 2:
        return tr("Labels:");
    default:
        return {};
    }
}

void ZVScopeBarController::selectItem(int group, const QString &item)
{
    // Choices are ignored during a rebuild, and for charts, which have no groups.
    if (_scopeBarReloadInProgress || (_filterType != Tracks && _filterType != Releases))
        return;
    if (group == 0)
        _genreFilter = item;
    else if (group == 1)
        _artistFilter = item;
    else if (group == 2)
        _labelFilter = item;
    applyFilter();
}

void ZVScopeBarController::reloadScopeBar()
{
    if (!isShown())
        return;
    // Noted before the rebuild so that the field gets its focus back at the end, with the cursor
    // after the text.
    const bool editing = _searchField->hasFocus();
    // While this is set selectItem returns at once, so changing buttons can't start another
    // applyFilter and with it another rebuild.
    _scopeBarReloadInProgress = true;
    for (QAbstractButton *button : _items->buttons()) {
        _items->removeButton(button);
        delete button;
    }
    const bool hasGroup = numberOfGroups() > 0;
    _groupLabel->setText(labelForGroup(0));
    _groupLabel->setVisible(hasGroup);
    if (hasGroup) {
        const QStringList items = itemsForGroup(0);
        // If the chosen genre is not among the items offered, the "All" button is checked instead;
        // _genreFilter itself keeps its value.
        const QString chosen = items.contains(_genreFilter) ? _genreFilter : allItem();
        for (const QString &item : items) {
            auto *button = new QToolButton;
            button->setText(item);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setChecked(item == chosen);
            _items->addButton(button);
            _itemsLayout->addWidget(button);
        }
    }
    _scopeBarReloadInProgress = false;
    if (editing) {
        _searchField->setFocus();
        _searchField->end(false);
    }
}
