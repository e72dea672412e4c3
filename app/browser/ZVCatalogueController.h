#pragma once

#include "ZVSectionController.h"

#include "ZVAccessorDelegate.h"
#include "ZVModelTypes.h"
#include "ZVObject.h"
#include "foundation/UserDefaults.h"

#include <QString>

class SourceItem;

// The base of the four catalogue pages of the store group (Top Downloads, Featured, New
// Releases, Charts): a section page that belongs to a catalogue or genre row. It adds the
// genre actions of the rows' context menus (the sender of each is the menu entry, a QAction
// whose data holds the row as SourceItem *), the genre of a genre row's page, the row's busy
// spinner, the common failure path and the binding of the selected section to a user default
// shared by every page of the class. Main thread only.
class ZVCatalogueController : public ZVSectionController, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    explicit ZVCatalogueController(QObject *parent = nullptr);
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

    // A failure of any of the page's requests: the spinner stops, the error goes to the
    // bottom bar.
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // Responder: the four genre actions ("showHiddenGenres:", ...) besides the base ones.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

    // Whether every accessor is absent, finished or cancelled.
    static bool allFinished(std::initializer_list<const ZVAccessor *> accessors);
    // The store objects of class T in a list answer, in order.
    template<class T>
    static QList<std::shared_ptr<T>> objectsOf(const QVariant &result)
    {
        QList<std::shared_ptr<T>> objects;
        for (const QVariant &entry : result.toList()) {
            if (std::shared_ptr<T> object = zvObjectFromVariant<T>(entry))
                objects.append(object);
        }
        return objects;
    }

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
    QString sectionDefaultKey() const { return _sectionDefaultKey; }

private:
    QString _sectionDefaultKey;
    zv::UserDefaults::ObserverToken _sectionObserver{};
};
