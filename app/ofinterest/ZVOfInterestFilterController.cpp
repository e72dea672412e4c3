/*
 * Runs a side bar that narrows a content list by a chosen artist, label or genre and by search
 * text. Three feeds fill three sorted array controllers; a change in their arranged objects
 * rebuilds the outline, and a selection or typed text becomes a predicate handed to the content
 * controller. Context notifications trigger a refetch when they touch entities the filter type
 * depends on. While the outline is rebuilt, _reloading keeps its signals from saving headings or
 * applying filters. The predicate is a snapshot, so changes to its inputs need applyFilter again.
 */
#include "ZVOfInterestFilterController.h"

#include "ImageNamed.h"
#include "ViewTag.h"
#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVManagedObjectFeed.h"
#include "ZVOfInterestFilterBar.h"
#include "ZVOfInterestFilterCell.h"
#include "ZVOutlineView.h"
#include "ZVOutlineViewGroupCell.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVRolloverButton.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/ArrayController.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

const char *const kEntities[3] = {"PerformerOfInterest", "LabelOfInterest", "GenreOfInterest"};

QString rowsKey(int filterType)
{
    return filterType == 1 ? QStringLiteral("charts") : QStringLiteral("releases");
}

constexpr QLatin1StringView kIdentifierKey{"identifier"};
constexpr QLatin1StringView kObjectKey{"object"};

QString rowEntityName(int filterType)
{
    return filterType == 1 ? QStringLiteral("ChartOfInterest")
                           : QStringLiteral("ReleaseOfInterest");
}

// The row a list's value holds, without taking a reference of its own.
const zv::ManagedObject *rowOf(const QVariant &value)
{
    // The type is checked first because constData() is cast without conversion. The returned
    // pointer is borrowed, so the variant must outlive its use.
    if (value.metaType() != QMetaType::fromType<zv::ManagedObjectPtr>())
        return nullptr;
    return static_cast<const zv::ManagedObjectPtr *>(value.constData())->get();
}

// The store object a decoded value holds as T, without taking a reference of its own.
template<class T>
const T *filterObjectOf(const QVariant &value)
{
    // Null comes back both for a variant of another type and, through dynamic_cast, for an
    // archived object of another class, so callers have one test to make.
    if (value.metaType() != QMetaType::fromType<zv::ArchivablePtr>())
        return nullptr;
    return dynamic_cast<const T *>(
        static_cast<const zv::ArchivablePtr *>(value.constData())->get());
}

// Where the open headings are kept: the keyed archive of each open heading's text.
constexpr QLatin1StringView kExpandedHeadingsKey{"NSOutlineView Items OfInterestFilter"};
constexpr int kFilterIndentation = 14;

// The filter's outline: a heading opens and closes with a click anywhere on it and shows a
// disclosure triangle; entries are selected as in any outline.
class OfInterestFilterOutline : public ZVOutlineView
{
public:
    using ZVOutlineView::ZVOutlineView;

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override
    {
        // A heading with no entries gets no triangle, and entries draw no branch at all.
        if (!isHeading(index) || model()->rowCount(index) == 0)
            return;
        // QRect::right() is the last pixel inside, hence the + 1: for a rect from 0 that is 14
        // wide, right() is 13 and the box starts at 13 - 14 + 1 = 0.
        const QRectF box(rect.right() - kFilterIndentation + 1, rect.top(), kFilterIndentation,
                         rect.height());
        drawDisclosureTriangle(*painter, box, isExpanded(index));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press that toggled a heading stops here; passing it on as well would let the base view
        // act on the same click.
        if (!toggleHeadingAt(event))
            ZVOutlineView::mousePressEvent(event);
    }
    // The second press of a double click has toggled the heading already.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isHeading(indexAt(event->position().toPoint())))
            event->accept();
        else
            ZVOutlineView::mouseDoubleClickEvent(event);
    }

private:
    static bool isHeading(const QModelIndex &index)
    {
        return index.isValid() && !index.parent().isValid();
    }
    bool toggleHeadingAt(QMouseEvent *event)
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !isHeading(index))
            return false;
        // This emits expanded or collapsed, which the controller is connected to, so a click also
        // saves the set of open headings.
        setExpanded(index, !isExpanded(index));
        event->accept();
        return true;
    }
};

} // namespace

void ZVOfInterestFilterPredicate::prepare(const zv::EntityDescription *entity)
{
    // Call this after text is set, since the matcher is built from it, and before identifierOf or
    // evaluate, which use the cached indexes. A null entity gives -1 for both, and rows then look
    // their attributes up by name.
    rowEntity = entity;
    identifierIndex = entity ? entity->attributeIndex(kIdentifierKey) : -1;
    objectIndex = entity ? entity->attributeIndex(kObjectKey) : -1;
    textMatcher = QStringMatcher(text, Qt::CaseInsensitive);
}

// Read in place in its stored form: the filter reads it of every row each time it is applied.
qint64 ZVOfInterestFilterPredicate::identifierOf(const zv::ManagedObject &row) const
{
    // The cached index is valid only for the very entity given to prepare, compared by address; a
    // row of another entity pays for a lookup by name. A row without the attribute reads as
    // identifier 0.
    const int index = &row.entity() == rowEntity ? identifierIndex
                                                 : row.entity().attributeIndex(kIdentifierKey);
    return index < 0 ? 0 : row.storedInt64At(index);
}

bool ZVOfInterestFilterPredicate::evaluate(const zv::ManagedObjectPtr &row) const
{
    return row && evaluate(*row);
}

bool ZVOfInterestFilterPredicate::evaluate(const zv::ManagedObject &row) const
{
    // The set lookup comes before the text test because it needs no decoded object. With
    // identifiers {3, 7}, a row with identifier 5 is turned down here whatever its text; a row
    // with 7 must still match any text given.
    if (hasIdentifiers && !identifiers.contains(identifierOf(row)))
        return false;
    if (text.isEmpty())
        return true;
    const int index
        = &row.entity() == rowEntity ? objectIndex : row.entity().attributeIndex(kObjectKey);
    // With text to look for, a row that has no object attribute cannot match.
    if (index < 0)
        return false;
    // The decoded object stays the row's while the test runs on the row's (main) thread.
    const QVariant &object = row.decodedValueAt(index);
    // indexIn gives the position of the match, or -1 for none, so a match at the very start (0)
    // counts too.
    const auto containsText
        = [this](const QString &value) { return textMatcher.indexIn(value) >= 0; };
    if (filterType == 1) {
        const ZVChart *chart = filterObjectOf<ZVChart>(object);
        return chart && (containsText(chart->name()) || containsText(chart->information()));
    }
    // A release matches on its own name, its label's name or one performer's name, tried in that
    // order and stopping at the first hit. An object that is not a release does not match.
    const ZVRelease *release = filterObjectOf<ZVRelease>(object);
    if (!release)
        return false;
    if (containsText(release->name()))
        return true;
    if (const ZVLabelPtr label = release->label(); label && containsText(label->name()))
        return true;
    // Read through a const list: a loop over the returned list itself would copy it.
    const QList<ZVPerformerPtr> performers = release->performers();
    for (const ZVPerformerPtr &performer : performers)
        if (performer && containsText(performer->name()))
            return true;
    return false;
}

ZVOfInterestFilterController::ZVOfInterestFilterController(QObject *parent)
    : QObject(parent)
{
    // The view has no parent here, and the destructor deletes it. The bar, field, button and
    // outline belong to it, while the model, cells, controllers and feeds are children of this
    // object.
    _view = new QWidget;
    auto *layout = new QVBoxLayout(_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new ZVOfInterestFilterBar(_view);
    _bar->setFixedHeight(28);
    _searchField = new QLineEdit(_bar);
    _searchField->setPlaceholderText(tr("Filter"));
    _searchField->setAccessibleName(_searchField->placeholderText());
    _searchField->setClearButtonEnabled(true);
    _searchField->setFixedHeight(20);
    setViewTag(_searchField, ZVOfInterestFilterBar::kSearchFieldTag);
    _resetButton = new ZVRolloverButton(_bar);
    _resetButton->setNormalImage(zvImageNamed(QStringLiteral("close_13")));
    _resetButton->setRolloverImage(zvImageNamed(QStringLiteral("close_rollover_13")));
    _resetButton->setPressedImage(zvImageNamed(QStringLiteral("close_pressed_13")));
    _resetButton->setFixedSize(13, 13);
    _resetButton->setToolTip(tr("Reset"));
    setViewTag(_resetButton, ZVOfInterestFilterBar::kResetButtonTag);
    layout->addWidget(_bar);

    _outline = new OfInterestFilterOutline(_view);
    _outline->setHeaderHidden(true);
    _outline->setRootIsDecorated(true);
    _outline->setItemsExpandable(true);
    _outline->setExpandsOnDoubleClick(false);
    _outline->setIndentation(kFilterIndentation);
    _outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _model = new QStandardItemModel(this);
    _outline->setModel(_model);
    _filterCell = new ZVOfInterestFilterCell(this);
    _groupCell = new ZVOutlineViewGroupCell(this);
    _filterCell->setGroupCell(_groupCell);
    _outline->setItemDelegate(_filterCell);
    layout->addWidget(_outline, 1);

    for (int i = 0; i < 3; ++i) {
        _controllers[i] = new zv::ArrayController(this);
        // The outline lists entries in arranged order, so this sort is what puts names in
        // alphabetical order under a heading.
        _controllers[i]->setSortDescriptors(
            {{QStringLiteral("name"), true, zv::SortComparison::LocalizedCaseInsensitiveCompare}});
        _feeds[i] = new ZVManagedObjectFeed(_controllers[i], this);
        _feeds[i]->setEntityName(QString::fromLatin1(kEntities[i]));
        // The outline follows the changes the filter type names, not every change.
        _feeds[i]->setAutomaticallyRefetches(false);
        connect(_controllers[i], &zv::ArrayController::arrangedObjectsChanged, this,
                [this] { reloadOutline(); });
    }
    // This comes after the loop because it fetches through all three feeds, and a resulting change
    // runs reloadOutline, which reads all three controllers.
    updateControllerFetchPredicates();

    connect(_searchField, &QLineEdit::textChanged, this, [this] { doSearch(_searchField); });
    connect(_resetButton, &QAbstractButton::clicked, this, [this] { resetFilters(_resetButton); });
    // setModel gives the view a new selection model, so this connection has to follow it; setting
    // another model later would leave it attached to the old one.
    connect(_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineSelectionChanged(); });
    connect(_outline, &QTreeView::expanded, this, [this] { saveExpandedHeadings(); });
    connect(_outline, &QTreeView::collapsed, this, [this] { saveExpandedHeadings(); });
    // Shows the three headings even if no fetch has reported a change yet.
    reloadOutline();
}

ZVOfInterestFilterController::~ZVOfInterestFilterController()
{
    // Stop listening first, so that no context change can start a reload while the view is going
    // away. The view is then deleted before the model and cells, which as child objects live until
    // the QObject base is destroyed.
    _contextChanges.stop();
    delete _view;
}

void ZVOfInterestFilterController::setContext(zv::ManagedObjectContext *context)
{
    _context = context;
    _contextChanges.watch(context, this, [this](const zv::Notification &notification) {
        contextDidChange(notification);
    });
    for (ZVManagedObjectFeed *feed : _feeds)
        feed->setContext(context);
}

void ZVOfInterestFilterController::setFilterType(int type)
{
    // The type must be stored before the predicates are updated, as they take their key from it.
    // The cell keeps its own copy for the badges, so both are set together.
    _filterType = type;
    _filterCell->setFilterType(type);
    updateControllerFetchPredicates();
}

void ZVOfInterestFilterController::updateControllerFetchPredicates()
{
    // "<rows>.@count > 0 AND ignore == NO": the ignore part goes to the store, the count of
    // a to-many is tested in memory.
    const QString key = rowsKey(_filterType);
    for (ZVManagedObjectFeed *feed : _feeds) {
        feed->setFetchPredicate(
            zv::Predicate::compare(QStringLiteral("ignore"), zv::Predicate::Operator::Equal, false));
        // The key is captured by value because the feed keeps the test beyond this call.
        feed->setFetchTest(
            [key](const zv::ManagedObjectPtr &entry) { return entry->countOfObjects(key) > 0; });
    }
    reloadData();
}

void ZVOfInterestFilterController::reloadData()
{
    for (ZVManagedObjectFeed *feed : _feeds)
        feed->fetch();
}

int ZVOfInterestFilterController::counterValue(const zv::ManagedObjectPtr &entry, int filterType)
{
    // Types other than 0 and 1 count as 0 here, although rowsKey would map them to releases.
    if (!entry || (filterType != 0 && filterType != 1))
        return 0;
    return entry->countOfObjects(rowsKey(filterType));
}

void ZVOfInterestFilterController::contextDidChange(const zv::Notification &notification)
{
    // True as soon as one object listed under the notification key belongs to one of the entities.
    // A key that is absent gives an empty list and so false.
    const auto has = [&](const QString &key, const QStringList &entities) {
        for (const QVariant &value : notification.userInfo.value(key).toList()) {
            const auto object = value.value<zv::ManagedObjectPtr>();
            if (object && entities.contains(object->entityName()))
                return true;
        }
        return false;
    };
    bool refetch = false;
    if (_filterType == 0) {
        const QStringList rows{QStringLiteral("ReleaseOfInterest")};
        const QStringList criteria{QStringLiteral("PerformerOfInterest"),
                                   QStringLiteral("LabelOfInterest"),
                                   QStringLiteral("GenreOfInterest")};
        // Inserted or deleted releases can move an entry's count across 0, and an updated or
        // inserted criterion can change its name, its ignore flag or its place in the list.
        refetch = has(zv::kInsertedObjectsKey, rows) || has(zv::kDeletedObjectsKey, rows)
                  || has(zv::kUpdatedObjectsKey, criteria) || has(zv::kInsertedObjectsKey, criteria);
    } else if (_filterType == 1) {
        const QStringList rows{QStringLiteral("ChartOfInterest")};
        refetch = has(zv::kInsertedObjectsKey, rows) || has(zv::kDeletedObjectsKey, rows)
                  || has(zv::kUpdatedObjectsKey, rows);
    }
    // One refetch covers the whole notification, however many of its objects matched.
    if (refetch)
        reloadData();
}

void ZVOfInterestFilterController::reloadOutline()
{
    // Must be read before the model is cleared, since clearing drops the selection along with the
    // rows.
    const zv::ManagedObjectPtr selected = selectedEntry();
    // Restoring the headings below emits expanded, and without this flag each signal would save a
    // half-restored set over the user's own.
    _reloading = true;
    _model->clear();
    const QString headings[3] = {tr("Artists"), tr("Labels"), tr("Genres")};
    for (int i = 0; i < 3; ++i) {
        auto *heading = new QStandardItem(headings[i]);
        // A heading carries a string where an entry carries a managed object; that is how a
        // heading reads as a null entry when the role is converted.
        heading->setData(headings[i], ZVOutlineView::RepresentedObjectRole);
        // Leaving out ItemIsSelectable keeps headings out of the selection, so selecting always
        // means choosing an entry.
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setSizeHint(QSize(-1, 20));
        for (const QVariant &row : _controllers[i]->arrangedObjects()) {
            const auto entry = row.value<zv::ManagedObjectPtr>();
            if (!entry)
                continue;
            auto *item = new QStandardItem(entry->valueForKey("name").toString());
            item->setData(row, ZVOutlineView::RepresentedObjectRole);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setToolTip(QString());
            heading->appendRow(item);
        }
        _model->appendRow(heading);
    }
    restoreExpandedHeadings();
    _reloading = false;
    // _reloading is already false here, so selecting the entry again reaches
    // outlineSelectionChanged and rebuilds the predicate from the entry's present rows.
    if (selected && selectEntry(selected))
        return;
    _outline->clearSelection();
    // The selected entry is no longer listed. Clearing the selection applies nothing by itself, so
    // the filter is renewed here and falls back to the text alone, or to none. If nothing was
    // selected, the filter in force is left as it is.
    if (selected)
        applyFilter();
}

QString ZVOfInterestFilterController::expandedHeadingsDefaultsKey()
{
    return kExpandedHeadingsKey;
}

void ZVOfInterestFilterController::saveExpandedHeadings()
{
    if (_reloading)
        return;
    QVariantList open;
    for (int h = 0; h < _model->rowCount(); ++h) {
        const QModelIndex heading = _model->index(h, 0);
        // The displayed, translated heading text is the saved identity, so a heading whose wording
        // changes no longer matches its saved state.
        if (_outline->isExpanded(heading))
            open.append(zv::KeyedArchiver::archivedDataWithRootObject(heading.data().toString()));
    }
    zv::UserDefaults::standard().setObject(open, kExpandedHeadingsKey);
}

void ZVOfInterestFilterController::restoreExpandedHeadings()
{
    // Every heading is open until the user has closed one.
    const zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // Validity is tested rather than emptiness, so that a saved empty list, meaning all headings
    // closed, is not taken for nothing saved.
    const bool saved = defaults.objectForKey(kExpandedHeadingsKey).isValid();
    QStringList open;
    for (const QVariant &archive : defaults.arrayForKey(kExpandedHeadingsKey)) {
        const QVariant text = zv::KeyedUnarchiver::unarchiveObjectWithData(
            archive.toByteArray(), nullptr, zv::KeyedUnarchiver::untrustedLimits());
        // An archive that does not decode to a string is skipped, and its heading then comes up
        // closed.
        if (text.typeId() == QMetaType::QString)
            open.append(text.toString());
    }
    for (int h = 0; h < _model->rowCount(); ++h) {
        const QModelIndex heading = _model->index(h, 0);
        _outline->setExpanded(heading, !saved || open.contains(heading.data().toString()));
    }
}

zv::ManagedObjectPtr ZVOfInterestFilterController::selectedEntry() const
{
    const QModelIndexList rows = _outline->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // Null when the row holds no managed object; callers treat that the same as no selection.
    return rows.first().data(ZVOutlineView::RepresentedObjectRole).value<zv::ManagedObjectPtr>();
}

bool ZVOfInterestFilterController::selectEntry(const zv::ManagedObjectPtr &entry)
{
    // A null entry clears the selection, whereas an entry that is not listed leaves it untouched;
    // both return false.
    if (!entry) {
        _outline->clearSelection();
        return false;
    }
    for (int h = 0; h < _model->rowCount(); ++h) {
        QStandardItem *heading = _model->item(h);
        for (int r = 0; r < heading->rowCount(); ++r) {
            const auto listed = heading->child(r)
                                    ->data(ZVOutlineView::RepresentedObjectRole)
                                    .value<zv::ManagedObjectPtr>();
            if (listed == entry) {
                const QModelIndex index = heading->child(r)->index();
                _outline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect
                                                              | QItemSelectionModel::Rows);
                // Made current (which scrolls to it, opening its heading) only when it shows:
                // a closed heading stays closed.
                if (_outline->isExpanded(heading->index()))
                    _outline->setCurrentIndex(index);
                return true;
            }
        }
    }
    return false;
}

void ZVOfInterestFilterController::outlineSelectionChanged()
{
    // A change to no selection leaves the filter in force.
    if (_reloading || !selectedEntry())
        return;
    applyFilter();
}

std::optional<ZVOfInterestFilterPredicate> ZVOfInterestFilterController::currentPredicate() const
{
    ZVOfInterestFilterPredicate predicate;
    predicate.filterType = _filterType;
    // The text has to be in place before prepare builds the matcher from it.
    predicate.text = _searchField->text();
    predicate.prepare(_context ? _context->managedObjectModel().entity(rowEntityName(_filterType))
                               : nullptr);
    if (const zv::ManagedObjectPtr entry = selectedEntry()) {
        const QString key = rowsKey(_filterType);
        predicate.identifiers.reserve(entry->countOfObjects(key));
        // Safe to use identifierOf at this point because prepare has already cached the index. The
        // set holds the identifiers of the entry's rows as they are now; rows added later need a
        // new predicate.
        entry->forEachObjectForKey(key, [&](const zv::ManagedObject &row) {
            predicate.identifiers.insert(predicate.identifierOf(row));
        });
        // An entry without rows sets no restriction instead of hiding everything: with text "abc"
        // the text alone filters, and with no text the result is nullopt, which removes the
        // filter.
        predicate.hasIdentifiers = !predicate.identifiers.isEmpty();
    }
    if (!predicate.hasIdentifiers && predicate.text.isEmpty())
        return std::nullopt;
    return predicate;
}

void ZVOfInterestFilterController::applyFilter()
{
    // Without a content controller there is nothing to filter, and filterDidChange is not emitted
    // either.
    if (!_contentController)
        return;
    const std::optional<ZVOfInterestFilterPredicate> predicate = currentPredicate();
    if (!predicate) {
        _contentController->setFilterPredicate(nullptr);
    } else {
        // The predicate is copied into the closure, so it stays valid after this method returns
        // and does not follow later edits in the search field. A value that holds no managed
        // object is filtered out.
        _contentController->setFilterPredicate([p = *predicate](const QVariant &value) {
            const zv::ManagedObject *row = rowOf(value);
            return row && p.evaluate(*row);
        });
    }
    Q_EMIT filterDidChange();
}

void ZVOfInterestFilterController::doSearch(QObject *sender)
{
    Q_UNUSED(sender)
    applyFilter();
}

void ZVOfInterestFilterController::resetFilters(QObject *sender)
{
    Q_UNUSED(sender)
    if (_contentController)
        _contentController->setFilterPredicate(nullptr);
    // The filter was removed directly above because this does not do it: outlineSelectionChanged
    // returns early when no entry is selected.
    _outline->clearSelection();
    {
        // Clearing the field would otherwise emit textChanged and run applyFilter through
        // doSearch. With signals blocked, a reset announces itself by the notification below and
        // not by filterDidChange.
        const QSignalBlocker blocker(_searchField);
        _searchField->clear();
    }
    zv::NotificationCenter::defaultCenter().post(ZVOfInterestFilterControllerDidResetFilters, this);
}
