/*
 * Runs the window in which the user keeps the artists, labels and genres of interest, with one add
 * sheet for each. A section number (0 artists, 1 labels, 2 genres) indexes the lists, feeds,
 * tables, sheets and name tables alike. Additions and removals are made in the store through
 * ZVOfInterestUtils, while the lists themselves are filled by feeds on the store's context. The
 * artist and label sheets share a single search accessor, whose pages return through
 * requestDidFinish; the genre sheet is filled from the stored genres instead. A new search or a
 * change of store therefore goes through cancelSearch first.
 */
#include "ZVOfInterestManagerController.h"

#include "WindowPlacement.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVDataUtils.h"
#include "ZVExtensions.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVManagedObjectFeed.h"
#include "ZVOfInterestUtils.h"
#include "ZVPerformer.h"
#include "ZVProgressIndicator.h"
#include "ZVSearchAccessor.h"
#include "ZVStandardTextCell.h"
#include "ZVStoreStack.h"
#include "ZVTableView.h"
#include "ZVValueTransformers.h"

#include "objectstore/ManagedObjectContext.h"
#include "ui/ArrayController.h"
#include "ui/ValueTransformer.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returns a reference so that setStoreStack can assign through it. It is null until then, and the
// controller works without a store: its lists are given no context, and adding or removing does
// nothing.
ZVStoreStack *&sharedStore()
{
    static ZVStoreStack *store = nullptr;
    return store;
}

// The order of these three tables is the section number; changing it in one place alone would mix
// up artists, labels and genres.
const char *const kManagerEntities[3]
    = {"PerformerOfInterest", "LabelOfInterest", "GenreOfInterest"};
const char *const kVisibleTemplates[3]
    = {"visiblePerformersOfInterest", "visibleLabelsOfInterest", "visibleGenresOfInterest"};
const char *const kPluralNames[3]
    = {"ArtistPluralTransformer", "LabelPluralTransformer", "GenrePluralTransformer"};

// The objects of the rows chosen in an add sheet's results.
template<class T>
QList<std::shared_ptr<T>> chosen(const zv::ArrayController &results)
{
    QList<std::shared_ptr<T>> objects;
    for (const QVariant &value : results.selectedObjects()) {
        // A selected value that does not convert to T is left out, so the result can be shorter
        // than the selection.
        if (const auto object = zvObjectFromVariant<T>(value))
            objects.append(object);
    }
    return objects;
}

// Transformers are registered by name for the whole process, hence the flag. It must happen before
// the first updateStatus, because status looks its transformer up by name and gives an empty text
// when there is none.
void registerTransformers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const struct
    {
        const char *name;
        const char *pattern;
    } transformers[] = {{"ArtistPluralTransformer", "%1 Artist%2"},
                        {"LabelPluralTransformer", "%1 Label%2"},
                        {"GenrePluralTransformer", "%1 Genre%2"},
                        {"ResultPluralTransformer", "%1 Result%2"}};
    for (const auto &t : transformers)
        zv::ValueTransformer::setValueTransformer(
            std::make_shared<ZVPluralTransformer>(QString::fromLatin1(t.pattern)),
            QString::fromLatin1(t.name));
}

// Serves both the section lists and the results in the sheets. The single column is bound to
// "name" and, being the last section, stretches across the table.
ZVTableView *makeNameTable(QWidget *parent, zv::ArrayController *rows)
{
    auto *table = new ZVTableView(parent);
    table->setController(rows);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->addColumn({QStringLiteral("Name"), QObject::tr("Name"), QStringLiteral("name"), {},
                      new ZVStandardTextCell, 300});
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QPushButton *segment(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setCheckable(true);
    button->setMinimumWidth(70);
    return button;
}

} // namespace

namespace {
// Null until sharedInstance is first called. setStoreStack tests it directly, so that handing over
// a store does not build the window.
ZVOfInterestManagerController *s_shared = nullptr;
}

void ZVOfInterestManagerController::setStoreStack(ZVStoreStack *store)
{
    // The holder is set first so that an instance made later starts with the same store; one that
    // exists already is switched over at once.
    sharedStore() = store;
    if (s_shared)
        s_shared->setStore(store);
}

ZVOfInterestManagerController &ZVOfInterestManagerController::sharedInstance()
{
    // The first call creates widgets, so it needs a running QApplication and the main thread.
    if (!s_shared)
        s_shared = new ZVOfInterestManagerController(sharedStore());
    return *s_shared;
}

// The order of the calls matters: the sheets are children of the window, setStore goes through the
// feeds that buildWindow creates, and setSelectedSection uses the buttons, the stack and the
// status label.
ZVOfInterestManagerController::ZVOfInterestManagerController(ZVStoreStack *store, QObject *parent)
    : QObject(parent)
    , _store(store)
{
    registerTransformers();
    buildWindow();
    for (int i = 0; i < 3; ++i)
        buildSheet(i);
    setStore(store);
    setSelectedSection(0);
}

void ZVOfInterestManagerController::setStore(ZVStoreStack *store)
{
    // The running search and any waiting timer belong to the old store's session, so they end
    // before the feeds move to the new context. In the constructor this finds no search and has no
    // effect.
    cancelSearch();
    _store = store;
    zv::ManagedObjectContext *context = _store ? _store->managedObjectContext() : nullptr;
    for (ZVManagedObjectFeed *feed : _feeds)
        feed->setContext(context);
}

ZVOfInterestManagerController::~ZVOfInterestManagerController()
{
    // The accessor calls back into this object, so it is detached before anything is destroyed.
    // The window has no parent and must be deleted by hand; its sheets go with it as children. The
    // array controllers are children of this object and die later, in the QObject destructor, so
    // the tables are gone before the controllers they show.
    cancelSearch();
    delete _window;
}

void ZVOfInterestManagerController::buildWindow()
{
    _window = new QWidget(nullptr, Qt::Window);
    _window->setObjectName(QStringLiteral("OfInterestManagerWindow"));
    _window->setWindowTitle(tr("Of Interest"));
    _window->resize(420, 460);
    auto *layout = new QVBoxLayout(_window);

    auto *sectionRow = new QHBoxLayout;
    _sections = new QButtonGroup(this);
    _sections->setExclusive(true);
    const QString titles[3] = {tr("Artists"), tr("Labels"), tr("Genres")};
    sectionRow->addStretch();
    for (int i = 0; i < 3; ++i) {
        QPushButton *button = segment(titles[i], _window);
        // The button's id is the section number that idClicked passes on.
        _sections->addButton(button, i);
        sectionRow->addWidget(button);
    }
    sectionRow->addStretch();
    layout->addLayout(sectionRow);
    // idClicked comes from clicks and not from setChecked, so setSelectedSection can check the
    // button without being called again.
    connect(_sections, &QButtonGroup::idClicked, this, [this](int id) { setSelectedSection(id); });

    _stack = new QStackedWidget(_window);
    for (int i = 0; i < 3; ++i) {
        _lists[i] = new zv::ArrayController(this);
        _lists[i]->setSortDescriptors(
            {{QStringLiteral("name"), true, zv::SortComparison::LocalizedCaseInsensitiveCompare}});
        _feeds[i] = new ZVManagedObjectFeed(_lists[i], this);
        _feeds[i]->setEntityName(QString::fromLatin1(kManagerEntities[i]));
        // Entries whose "ignore" is set stay out of the list even while they remain in the store.
        _feeds[i]->setFetchPredicate(
            zv::Predicate::compare(QStringLiteral("ignore"), zv::Predicate::Operator::Equal, false));
        _tables[i] = makeNameTable(_stack, _lists[i]);
        _stack->addWidget(_tables[i]);
        // Any of the three lists may send this, but the text is worked out anew for the selected
        // section, so a change in a hidden list leaves the shown count correct.
        connect(_lists[i], &zv::ArrayController::arrangedObjectsChanged, this,
                [this] { updateStatus(); });
    }
    layout->addWidget(_stack, 1);

    auto *bottom = new QHBoxLayout;
    auto *actions = new QButtonGroup(this);
    QPushButton *add = new QPushButton(QStringLiteral("+"), _window);
    QPushButton *remove = new QPushButton(QStringLiteral("\u2212"), _window);
    add->setToolTip(tr("Add"));
    remove->setToolTip(tr("Remove"));
    for (QPushButton *button : {add, remove})
        button->setFixedWidth(32);
    // These ids are actions, 0 to add and 1 to remove, and have nothing to do with section
    // numbers.
    actions->addButton(add, 0);
    actions->addButton(remove, 1);
    connect(actions, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 0)
            addItem(_window);
        else if (id == 1)
            removeItem(_window);
    });
    bottom->addWidget(add);
    bottom->addWidget(remove);
    bottom->addStretch();
    _statusLabel = new QLabel(_window);
    bottom->addWidget(_statusLabel);
    bottom->addStretch();
    layout->addLayout(bottom);
}

// Only sections 0 and 1 get a search field, a progress indicator and a delay timer. For genres
// those members stay unset, so code that goes through the sheets must test them or keep to
// sections below 2.
void ZVOfInterestManagerController::buildSheet(int section)
{
    Sheet &sheet = _sheets[section];
    sheet.dialog = new QDialog(_window);
    sheet.dialog->setWindowModality(Qt::WindowModal);
    sheet.dialog->resize(380, 340);
    auto *layout = new QVBoxLayout(sheet.dialog);
    const QString prompts[3] = {tr("Search for artists to add:"), tr("Search for labels to add:"),
                                tr("Choose the genres to add:")};
    layout->addWidget(new QLabel(prompts[section], sheet.dialog));
    if (section < 2) {
        auto *row = new QHBoxLayout;
        sheet.searchField = new QLineEdit(sheet.dialog);
        sheet.searchField->setPlaceholderText(tr("Search"));
        sheet.searchField->setClearButtonEnabled(true);
        row->addWidget(sheet.searchField, 1);
        sheet.progress = new ZVProgressIndicator(sheet.dialog);
        sheet.progress->setFixedSize(16, 16);
        row->addWidget(sheet.progress);
        layout->addLayout(row);
        // A search field: it searches as the user types, once the typing pauses; Return
        // searches at once and leaves the sheet open; an emptied field clears at once.
        sheet.searchDelay = new QTimer(sheet.dialog);
        sheet.searchDelay->setSingleShot(true);
        sheet.searchDelay->setInterval(kSearchDelay);
        QLineEdit *field = sheet.searchField;
        // The field is read when the timer fires, so the search uses the text as it stands then,
        // not the text of the keystroke that started the timer.
        connect(sheet.searchDelay, &QTimer::timeout, this, [this, field] { search(field); });
        connect(field, &QLineEdit::returnPressed, this, [this, field] { search(field); });
        // Starting a running timer begins its interval again, so a burst of keystrokes ends in one
        // search after the last of them.
        connect(field, &QLineEdit::textChanged, this,
                [this, field, timer = sheet.searchDelay](const QString &text) {
                    if (text.isEmpty())
                        search(field);
                    else
                        timer->start();
                });
    }
    sheet.results = new zv::ArrayController(this);
    sheet.table = makeNameTable(sheet.dialog, sheet.results);
    sheet.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(sheet.table, 1);
    connect(sheet.results, &zv::ArrayController::selectionIndexesChanged, this,
            [this, section] { keepSelectableRows(section); });

    auto *buttons = new QHBoxLayout;
    sheet.limitLabel = new QLabel(sheet.dialog);
    buttons->addWidget(sheet.limitLabel);
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), sheet.dialog);
    auto *addButton = new QPushButton(tr("Add"), sheet.dialog);
    // The genre sheet has no search field that needs Return, so there the key can trigger Add.
    addButton->setDefault(section == 2);
    if (section < 2) {
        // Return belongs to the search field: no button of the sheet takes it.
        cancel->setAutoDefault(false);
        addButton->setAutoDefault(false);
        // Escape cancels like the Cancel button.
        connect(sheet.dialog, &QDialog::rejected, this, [this] { cancelSearch(); });
    }
    buttons->addWidget(cancel);
    buttons->addWidget(addButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this, section] { cancelAdd(section); });
    connect(addButton, &QPushButton::clicked, this, [this, section] {
        if (section == 0)
            addArtist(_window);
        else if (section == 1)
            addLabel(_window);
        else
            addGenre(_window);
    });
}

void ZVOfInterestManagerController::showWindow(QObject *sender)
{
    Q_UNUSED(sender)
    zvShowWindow(_window, !_window->isVisible());
}

// Reached from clicks and from code. A number outside 0 to 2 is ignored, as it would index past
// the arrays. The member is set before updateStatus, which reads it to pick the list and the
// plural form.
void ZVOfInterestManagerController::setSelectedSection(int section)
{
    if (section < 0 || section > 2)
        return;
    _selectedSection = section;
    if (QAbstractButton *button = _sections->button(section))
        button->setChecked(true);
    _stack->setCurrentIndex(section);
    updateStatus();
}

zv::ArrayController *ZVOfInterestManagerController::selectedController() const
{
    return _lists[_selectedSection];
}

QString ZVOfInterestManagerController::status() const
{
    const auto transformer = zv::ValueTransformer::valueTransformerForName(
        QString::fromLatin1(kPluralNames[_selectedSection]));
    // The count is widened to a fixed type so that the variant given to the transformer holds a
    // qint64 whatever type arrangedCount returns.
    return transformer
               ? transformer->transformedValue(qint64(selectedController()->arrangedCount())).toString()
               : QString();
}

void ZVOfInterestManagerController::updateStatus()
{
    _statusLabel->setText(status());
    Q_EMIT statusChanged();
}

// The text goes to every sheet's label, since there is one search at a time and no need to know
// which sheet started it. An empty text clears them.
void ZVOfInterestManagerController::setSearchLimitStatus(const QString &text)
{
    _searchLimitStatus = text;
    for (const Sheet &sheet : _sheets)
        if (sheet.limitLabel)
            sheet.limitLabel->setText(text);
    Q_EMIT searchLimitStatusChanged();
}

bool ZVOfInterestManagerController::isSearching(int section) const
{
    // The range test must come first: the genre sheet has no progress indicator to ask.
    return section >= 0 && section < 2 && _sheets[section].progress->isAnimating();
}

void ZVOfInterestManagerController::addItem(QObject *sender)
{
    Q_UNUSED(sender)
    Sheet &sheet = _sheets[_selectedSection];
    // The sheet gets fresh content before it opens. Genres are read again each time, so those
    // added since the last opening are no longer offered; the other sheets start with no results.
    if (_selectedSection == 2)
        loadGenres();
    else
        sheet.results->setContent({});
    // Like a sheet: at the top of the window, centred across it.
    const QRect frame = _window->geometry();
    // With a window at x 100 that is 420 wide and a sheet 380 wide, x becomes 100 + (420 - 380) /
    // 2 = 120. A sheet wider than the window would stick out equally on both sides.
    sheet.dialog->move(frame.x() + (frame.width() - sheet.dialog->width()) / 2, frame.y());
    // open returns at once; what happens next comes from the sheet's buttons and signals.
    sheet.dialog->open();
}

void ZVOfInterestManagerController::removeItem(QObject *sender)
{
    Q_UNUSED(sender)
    remove(selectedController()->selectedObjects());
}

void ZVOfInterestManagerController::remove(const QVariantList &entries)
{
    if (!_store)
        return;
    // One ZVDataUtils serves all the entries, so they are saved together after the loop instead of
    // one by one. Values that hold no managed object are skipped.
    ZVDataUtils data(*_store);
    for (const QVariant &value : entries) {
        if (const zv::ManagedObjectPtr entry = ZVManagedObjectFeed::managedObject(value))
            ZVOfInterestUtils::removeEntry(data, entry);
    }
    data.save();
}

void ZVOfInterestManagerController::addArtist(QObject *sender)
{
    Q_UNUSED(sender)
    if (_store)
        ZVOfInterestUtils::addPerformers(chosen<ZVPerformer>(*_sheets[0].results), true, *_store);
    // The sheet closes in any case, also when nothing was chosen or no store is set.
    _sheets[0].dialog->accept();
}

void ZVOfInterestManagerController::addLabel(QObject *sender)
{
    Q_UNUSED(sender)
    if (_store)
        ZVOfInterestUtils::addLabels(chosen<ZVLabel>(*_sheets[1].results), true, *_store);
    _sheets[1].dialog->accept();
}

void ZVOfInterestManagerController::addGenre(QObject *sender)
{
    Q_UNUSED(sender)
    if (_store)
        ZVOfInterestUtils::addGenres(chosen<ZVGenre>(*_sheets[2].results), true, *_store);
    _sheets[2].dialog->accept();
}

void ZVOfInterestManagerController::cancelAdd(int section)
{
    // For artists and labels, reject also emits rejected, which calls cancelSearch a second time;
    // by then there is no accessor and the timers are stopped, so that call changes nothing.
    if (section < 2)
        cancelSearch();
    _sheets[section].dialog->reject();
}

void ZVOfInterestManagerController::loadGenres()
{
    QVariantList choices;
    // Genres that could not be read count as an empty list. The comparison is with exactly 0, so a
    // genre whose count failed (-1) is not offered either; without a store that holds for all of
    // them and the sheet stays empty.
    for (const ZVGenrePtr &genre : ZVCatalogueSourceItem::storedGenres().value_or(QList<ZVGenrePtr>{}))
        if (genre && countVisible(genre->identifier(), 2) == 0)
            choices.append(zvObjectVariant(genre));
    _sheets[2].results->setContent(choices);
}

// Called by the timer, by Return and by an emptied field. Whatever search is under way ends first,
// which also resets its indicator and the limit text, so the new one starts from a clean state. A
// null field counts as empty text.
void ZVOfInterestManagerController::search(QLineEdit *field)
{
    cancelSearch();
    const QString text = field ? field->text() : QString();
    if (text.isEmpty()) {
        _sheets[0].results->setContent({});
        _sheets[1].results->setContent({});
        return;
    }
    // The section follows from which sheet owns the field; a field of neither sheet starts
    // nothing.
    const int section = field == _sheets[0].searchField ? 0 : field == _sheets[1].searchField ? 1 : -1;
    if (section < 0)
        return;
    // The member is assigned, the limit set and the old rows cleared before the search starts,
    // because requestDidFinish accepts pages only from the accessor held here and appends them to
    // what the list contains.
    _searchAccessor = std::make_shared<ZVSearchAccessor>(this, true, true);
    _searchAccessor->setResultLimit(kSearchLimit);
    _sheets[section].progress->startAnimation();
    _sheets[section].results->setContent({});
    if (section == 0)
        _searchAccessor->searchForArtistsMatching(text);
    else
        _searchAccessor->searchForLabelsMatching(text);
}

void ZVOfInterestManagerController::cancelSearch()
{
    // A search still waiting for the typing to pause is cancelled too.
    for (const Sheet &sheet : _sheets)
        if (sheet.searchDelay)
            sheet.searchDelay->stop();
    // Without an accessor no indicator is running for a search, so stopping the timers was all
    // there was to do.
    if (!_searchAccessor)
        return;
    _searchAccessor->cancel();
    // Detaching keeps a late answer from reaching this controller should the accessor outlive the
    // reference dropped next.
    _searchAccessor->setDelegate(nullptr);
    _searchAccessor.reset();
    for (int i = 0; i < 2; ++i)
        if (_sheets[i].progress)
            _sheets[i].progress->stopAnimation();
    setSearchLimitStatus(QString());
}

void ZVOfInterestManagerController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                                     const QString &operation)
{
    // Pages of a search that was replaced or cancelled are dropped.
    if (!_searchAccessor || accessor != _searchAccessor.get())
        return;
    // The operation names must match the accessor methods that search calls. With any other name
    // no rows are added.
    const int section = operation == QLatin1String("searchForArtistsMatching") ? 0
                        : operation == QLatin1String("searchForLabelsMatching") ? 1
                                                                                 : -1;
    if (section >= 0) {
        Sheet &sheet = _sheets[section];
        // The limit holds per search, also when a page goes past it.
        QVariantList page = result.toList();
        // If the limit were 100, with 90 rows listed and a page of 25, room would be 10 and the
        // first 10 rows of the page would be kept. The lower bound of 0 matters because mid treats
        // a negative length as "all the rest".
        const qsizetype room = kSearchLimit - sheet.results->content().size();
        if (page.size() > room)
            page = page.mid(0, std::max<qsizetype>(room, 0));
        sheet.results->addObjects(page);
        // A search can deliver several pages, so the indicator keeps turning until no more are
        // expected or the limit is reached.
        if (!accessor->moreResults() || accessor->resultLimitReached())
            sheet.progress->stopAnimation();
    }
    if (accessor->resultLimitReached())
        setSearchLimitStatus(tr("(Limit Reached)"));
}

void ZVOfInterestManagerController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                                   const QString &operation)
{
    Q_UNUSED(operation)
    if (!_searchAccessor || accessor != _searchAccessor.get())
        return;
    // The search is taken down before the error is shown, so the indicator has stopped and further
    // pages are ignored while the message is up.
    cancelSearch();
    ZVExtensions::presentError(error);
}

qint64 ZVOfInterestManagerController::countVisible(qint64 identifier, int section) const
{
    // Asked for the stored account, or for every account while none is stored, so that
    // entries added before signing in count too; -1 on failure.
    zv::ManagedObjectContext *context = _store ? _store->managedObjectContext() : nullptr;
    if (!context)
        return -1;
    // The section picks the fetch template, so the identifier must be of the matching kind:
    // performer, label or genre.
    return ZVExtensions::countFor(*context, identifier, QString::fromLatin1(kVisibleTemplates[section]));
}

// Keeps results that are already of interest from being chosen again. The genre table maps to -1
// and lets every row through, since loadGenres has already left such genres out.
bool ZVOfInterestManagerController::shouldSelectRow(ZVTableView *table, int row)
{
    const int section = table == _sheets[0].table ? 0 : table == _sheets[1].table ? 1 : -1;
    if (section < 0 || !_store)
        return true;
    const auto object = zvObjectFromVariant<ZVObject>(_sheets[section].results->arrangedObjectAt(row));
    if (!object)
        return true;
    // A failed count (-1) leaves the row selectable, unlike in loadGenres, where it drops the
    // genre.
    return countVisible(object->identifier(), section) <= 0;
}

// Runs after each selection change and asks the store for one count per selected row that holds an
// object.
void ZVOfInterestManagerController::keepSelectableRows(int section)
{
    if (section > 1)
        return;
    Sheet &sheet = _sheets[section];
    QList<qsizetype> kept;
    const QList<qsizetype> selection = sheet.results->selectionIndexes();
    for (qsizetype index : selection)
        if (shouldSelectRow(sheet.table, int(index)))
            kept.append(index);
    // Setting the selection can bring the change signal back here, and this test ends the cycle.
    // With rows 0, 1 and 3 selected and 1 already of interest, the first pass sets 0 and 3; the
    // next keeps both, finds them equal to the selection and stops.
    if (kept != selection)
        sheet.results->setSelectionIndexes(kept);
}
