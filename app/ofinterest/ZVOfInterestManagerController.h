#pragma once

#include "ZVAccessorDelegate.h"

#include "ZVModelTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class ZVManagedObjectFeed;
class ZVProgressIndicator;
class ZVSearchAccessor;
class ZVStoreStack;
class ZVTableView;

namespace zv {
class ArrayController;
}

// The window that lists the artists, labels and genres of interest, one section at a time,
// and adds (through sheets that search the store, or offer the store's genres) or removes
// them (robot-found entries are hidden, hand-added ones deleted). One search at a time, at
// most 50 results. Made on first use; lives for the rest of the process. Main thread only.
class ZVOfInterestManagerController : public QObject, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    static constexpr int kSearchLimit = 50;
    // The pause in typing after which a search field searches.
    static constexpr std::chrono::milliseconds kSearchDelay{250};

    // The store the shared instance works on; set before its first use.
    static void setStoreStack(ZVStoreStack *store);
    static ZVOfInterestManagerController &sharedInstance();

    explicit ZVOfInterestManagerController(ZVStoreStack *store, QObject *parent = nullptr);
    ~ZVOfInterestManagerController() override;

    // The store the window lists and edits from now on (null: none).
    void setStore(ZVStoreStack *store);

    QWidget *window() const { return _window; }
    // Centres the window when it is not on screen, then brings it to the front.
    void showWindow(QObject *sender = nullptr);

    int selectedSection() const { return _selectedSection; }
    void setSelectedSection(int section);
    zv::ArrayController *selectedController() const;
    zv::ArrayController *artistsController() const { return _lists[0]; }
    zv::ArrayController *labelsController() const { return _lists[1]; }
    zv::ArrayController *genresController() const { return _lists[2]; }
    QString status() const;
    QString searchLimitStatus() const { return _searchLimitStatus; }

    // The add sheets (window-modal dialogs) and their parts.
    QDialog *artistSheet() const { return _sheets[0].dialog; }
    QDialog *labelSheet() const { return _sheets[1].dialog; }
    QLineEdit *addArtistsSearchField() const { return _sheets[0].searchField; }
    QLineEdit *addLabelsSearchField() const { return _sheets[1].searchField; }
    zv::ArrayController *addArtistsController() const { return _sheets[0].results; }
    zv::ArrayController *addLabelsController() const { return _sheets[1].results; }
    zv::ArrayController *addGenresController() const { return _sheets[2].results; }
    ZVTableView *addArtistsTableView() const { return _sheets[0].table; }
    ZVTableView *addLabelsTableView() const { return _sheets[1].table; }
    bool isSearching(int section) const;

    void addItem(QObject *sender = nullptr);
    void removeItem(QObject *sender = nullptr);
    void addArtist(QObject *sender = nullptr);
    void addLabel(QObject *sender = nullptr);
    void addGenre(QObject *sender = nullptr);
    void cancelAdd(int section);
    void remove(const QVariantList &entries);
    void search(QLineEdit *field);
    void cancelSearch();
    void loadGenres();
    // Whether a result row may be selected: the object is not visible of interest yet.
    bool shouldSelectRow(ZVTableView *table, int row);

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

Q_SIGNALS:
    void statusChanged();
    void searchLimitStatusChanged();

private:
    struct Sheet
    {
        QDialog *dialog = nullptr;
        QLineEdit *searchField = nullptr;
        zv::ArrayController *results = nullptr;
        ZVTableView *table = nullptr;
        ZVProgressIndicator *progress = nullptr;
        QLabel *limitLabel = nullptr;
        QTimer *searchDelay = nullptr;
    };

    void buildWindow();
    void buildSheet(int section);
    void keepSelectableRows(int section);
    qint64 countVisible(qint64 identifier, int section) const;
    void setSearchLimitStatus(const QString &text);
    void updateStatus();

    ZVStoreStack *_store;
    QPointer<QWidget> _window;
    QButtonGroup *_sections = nullptr;
    QStackedWidget *_stack = nullptr;
    QLabel *_statusLabel = nullptr;
    zv::ArrayController *_lists[3] = {};
    ZVManagedObjectFeed *_feeds[3] = {};
    ZVTableView *_tables[3] = {};
    Sheet _sheets[3];
    int _selectedSection = 0;
    QString _searchLimitStatus;
    std::shared_ptr<ZVSearchAccessor> _searchAccessor;
};
