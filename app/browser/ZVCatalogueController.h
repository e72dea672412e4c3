#pragma once

#include "ZVSectionController.h"
#include "ZVActions.h"

#include "ZVAccessorDelegate.h"
#include "ZVModelTypes.h"
#include "ZVObject.h"
#include "foundation/UserDefaults.h"
#include "ui/ActionTable.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

class SourceItem;
class ZVChartsController;
class ZVLabelsController;
class ZVReleasesController;
class ZVTracksController;

// The base of the four catalogue pages of the store group (Top Downloads, Featured, New
// Releases, Charts): a section page that belongs to a catalogue or genre row. It adds the
// genre actions of the rows' context menus (the sender of each is the menu entry, a QAction
// whose data holds the row as SourceItem *), the genre of a genre row's page, the row's busy
// spinner, the common failure path, the binding of the selected section to a user default
// shared by every page of the class, and the page's lists: each filled by one request of its
// own and shown while its tag is selected, which answers the section template operations.
// Each request delivers one page and is cancelled then: later pages come through paging.
// Main thread only.
class ZVCatalogueController : public ZVSectionController, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    // Which lists fetchContent asks for: all of them at once (the sectioned pages), or only the
    // one the section (and view type) selects, whose page buttons then follow its answer.
    enum class Fetches { AllLists, SelectedList };

    explicit ZVCatalogueController(QObject *parent = nullptr, Fetches fetches = Fetches::AllLists);
    ~ZVCatalogueController() override;

    // Set the user default "showHiddenGenres" to true / false.
    void showHiddenGenres(QObject *sender);
    void hideHiddenGenres(QObject *sender);
    // Marks the sender's genre hidden in the stored genres. When its row goes away and was
    // the selected one, the selection moves to the row now at its place, else the last genre
    // row, else this page's own row.
    void hideGenre(QObject *sender);
    // Marks the sender's genre shown again in the stored genres; the selection stays.
    void unhideGenre(QObject *sender);

    // The genre actions on behalf of any page whose own row is ownItem (ZVGenreController
    // shares them).
    static void setShowsHiddenGenres(bool show);
    static void hideGenreOfSender(const std::shared_ptr<SourceItem> &ownItem, QObject *sender);
    static void unhideGenreOfSender(QObject *sender);

    // The genre of the page's row: set on a genre row's page, null otherwise.
    ZVGenrePtr genre() const;
    // The row's status: SourceItem::kStatusBusy while requests run, kStatusCount otherwise.
    void setSourceStatusType(int type);

    // Hands a finished request's result to its list.
    using ShowResult = std::function<void(const QVariant &result, const ZVAccessor &request)>;
    // The result's objects of the list's kind, as the list's new content.
    static void showObjects(ZVReleasesController *list, const QVariant &result);
    static void showObjects(ZVChartsController *list, const QVariant &result);
    static void showObjects(ZVLabelsController *list, const QVariant &result);
    static void showObjects(ZVTracksController *list, const QVariant &result);
    // An answer goes to its list, and the spinner stops once the page waits for no more (a
    // request the page no longer waits for fills nothing; with Fetches::SelectedList it
    // changes nothing at all).
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    // A failure of any of the page's requests: the spinner stops, the error goes to the
    // bottom bar.
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // Responder: the four genre actions ("showHiddenGenres:", ...) besides the base ones.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

    // The section template operations over the page's lists: every request is absent,
    // finished or cancelled; the selected list and its request; every request's data aged.
    bool hasFetchContentFinished() const override;
    std::shared_ptr<ZVAccessor> accessorForSelectedSection() const override;
    void setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor) override;
    void resetAccessors() override;
    ZVController *controllerForSelectedSection() const override;

    // The date-range sections of New Releases and Charts.
    enum DateRange { JustIn = 1001, ThisWeek = 1002, ThisMonth = 1003, LastMonth = 1004 };
    // The local midnights that bound the range as seen at now; false, leaving both unset,
    // for any other value.
    static bool datesForRange(qint64 range, const QDateTime &now, QDateTime *start,
                              QDateTime *end);

protected:
    // Binds the section bar's selected tag to the integer default in both directions: a
    // section chosen here is written before the section action runs; a value written
    // elsewhere selects its section here without sending the action. Call once the bar has
    // its sections.
    void bindSelectedSectionToDefault(const QString &key);
    // The date-range sections, and the bounds of the range the section default holds as
    // seen now (false for a stored value that names no range).
    void setDateRangeSections();
    bool datesForSelectedRange(QDateTime *start, QDateTime *end) const;

    // Adds a list of the page, shown while tag is selected, that show fills (by default the
    // result's objects replace the list's); answers it.
    template<class List>
    List *addList(int tag, List *list, ShowResult show = nullptr)
    {
        if (!show)
            show = [list](const QVariant &result, const ZVAccessor &) { showObjects(list, result); };
        _lists.append({tag, list, nullptr, std::move(show)});
        return list;
    }
    // The tag of the list shown now: the section bar's selected tag (-1 without a bar).
    virtual int selectedListTag() const;
    std::shared_ptr<ZVAccessor> accessorForList(int tag) const;
    // The tag of the list a request fills; -1 for a request the page no longer waits for.
    int listTagOfRequest(const ZVAccessor *accessor) const;
    // Fills the tag's list anew (nothing when the page has no such list): empties it and
    // gives it a new request of class A, perPage results a page (the request's own when 0),
    // asked for the page's genre or, on a page without one, for the whole catalogue; args go
    // to either call.
    template<class A, class... Args>
    void fetchList(int tag, int perPage, void (A::*forGenre)(const ZVGenrePtr &, Args...),
                   void (A::*forAll)(Args...), std::type_identity_t<Args>... args)
    {
        PageList *entry = pageList(tag);
        if (!entry)
            return;
        entry->list->clear();
        auto accessor = std::make_shared<A>(this, true, true);
        entry->accessor = accessor;
        if (perPage > 0)
            accessor->setResultsPerPage(perPage);
        if (const ZVGenrePtr pageGenre = genre())
            (accessor.get()->*forGenre)(pageGenre, args...);
        else
            (accessor.get()->*forAll)(args...);
    }

private:
    struct PageList
    {
        int tag;
        ZVController *list;
        std::shared_ptr<ZVAccessor> accessor;
        ShowResult show;
    };
    PageList *pageList(int tag);
    const PageList *pageList(int tag) const;

    Fetches _fetches;
    QList<PageList> _lists;
    QString _sectionDefaultKey;
    zv::UserDefaults::ObserverToken _sectionObserver{};
};

// The four genre actions of the catalogue rows' context menus ("showHiddenGenres:", ...), for
// a page of class T with the members of those names.
template<class T>
const zv::ActionTable<T> &genreActions()
{
    static const zv::ActionTable<T> table{
        {zv::actions::showHiddenGenres, &T::showHiddenGenres},
        {zv::actions::hideHiddenGenres, &T::hideHiddenGenres},
        {zv::actions::hideGenre, &T::hideGenre},
        {zv::actions::unhideGenre, &T::unhideGenre},
    };
    return table;
}
