#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace zv {

// How a sort descriptor compares two keys. Strings compare by code point (Compare), case
// folded (CaseInsensitiveCompare) or by the user's locale, case folded
// (LocalizedCaseInsensitiveCompare); numbers, dates and booleans by value. A null key
// sorts before every other key.
enum class SortComparison { Compare, CaseInsensitiveCompare, LocalizedCaseInsensitiveCompare };

// One level of a sort: the key path read from each row, the direction and the comparison.
struct SortDescriptor
{
    QString keyPath;
    bool ascending = true;
    SortComparison comparison = SortComparison::Compare;

    bool operator==(const SortDescriptor &other) const = default;
};

// Reads a key path ("name", "label.name", "self") from a row.
using KeyPathAccessor = std::function<QVariant(const QVariant &row, const QString &keyPath)>;

// The rows of a list: the content (any QVariants: store objects, managed objects, row
// records) in the order the owner gave them, the arranged rows (the content filtered and
// sorted), and the selection as positions in the arranged rows.
//
// Rows are plain values: no widget or QObject is made per row. Every key is read through one
// accessor (the controller's own, else the process-wide default), and a sort reads each
// row's keys once, not once per comparison. Selections are kept sorted ascending, so they
// come out in row order whatever order the rows were picked in; after a rearrangement the
// selected rows (compared by identity, see sameRow()) stay selected where they moved.
// Main thread only.
class ArrayController : public QObject
{
    Q_OBJECT

public:
    explicit ArrayController(QObject *parent = nullptr);
    ~ArrayController() override;

    // The accessor every controller uses unless it has its own. The built-in one reads
    // "self" (the row itself), keys of QVariantMap rows, properties of QObject rows, and
    // follows dotted paths through the values it finds; anything else gives a null value.
    static KeyPathAccessor defaultKeyPathAccessor();
    // nullptr (an empty function) restores the built-in accessor.
    static void setDefaultKeyPathAccessor(KeyPathAccessor accessor);
    static QVariant builtInValueForKeyPath(const QVariant &row, const QString &keyPath);

    // This controller's accessor; empty means the default.
    void setKeyPathAccessor(KeyPathAccessor accessor);
    QVariant valueForKeyPath(const QVariant &row, const QString &keyPath) const;

    // The rows as given. Setting the content rearranges at once.
    const QVariantList &content() const { return _content; }
    void setContent(const QVariantList &content);
    void addObject(const QVariant &row);
    void addObjects(const QVariantList &rows);
    // Removes the arranged rows at those positions from the content.
    void removeObjectsAtArrangedObjectIndexes(const QList<qsizetype> &indexes);
    // The position of a row in the content (compared as sameRow() does), or -1. Looked up
    // in an index built once per content change for rows held by pointer.
    qsizetype indexOfContentObject(const QVariant &row) const;

    QList<SortDescriptor> sortDescriptors() const { return _sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor> &descriptors);

    // The filter hook of filter bars: rows for which it answers false are not arranged.
    using FilterPredicate = std::function<bool(const QVariant &row)>;
    void setFilterPredicate(FilterPredicate predicate);
    bool hasFilterPredicate() const { return bool(_filter); }

    // Filters and sorts the content again (after the rows' values changed, say).
    void rearrangeObjects();

    const QVariantList &arrangedObjects() const { return _arranged; }
    qsizetype arrangedCount() const { return _arranged.size(); }
    QVariant arrangedObjectAt(qsizetype index) const { return _arranged.value(index); }
    // Each arranged row's position in the content.
    qsizetype contentIndexOfArrangedObject(qsizetype index) const
    {
        if (_identityOrder)
            return index >= 0 && index < _arranged.size() ? index : -1;
        return _arrangedToContent.value(index, -1);
    }

    // Positions in the arranged rows, ascending, without repeats.
    QList<qsizetype> selectionIndexes() const { return _selection; }
    // Out-of-range positions are dropped; the rest are sorted. Answers whether it changed.
    bool setSelectionIndexes(const QList<qsizetype> &indexes);
    // The first (lowest) selected position, or -1.
    qsizetype selectionIndex() const { return _selection.isEmpty() ? -1 : _selection.first(); }
    bool setSelectionIndex(qsizetype index);
    QVariantList selectedObjects() const;
    void selectAll();
    void clearSelection() { setSelectionIndexes({}); }

    // Whether two rows are the same row: the same object for rows held by pointer (store
    // and managed objects, QObjects), equal values otherwise.
    static bool sameRow(const QVariant &a, const QVariant &b);
    // The object a row holds by pointer, or null for rows held by value. Raw QObject
    // pointers and std::shared_ptr<zv::Archivable> are known; other shared-pointer row types
    // are registered once (registerSharedPointerRowType<zv::ManagedObject>()).
    static const void *rowIdentity(const QVariant &row);
    template<class T>
    static void registerSharedPointerRowType()
    {
        registerRowIdentity(QMetaType::fromType<std::shared_ptr<T>>(),
                            [](const QVariant &row) -> const void * {
                                return row.value<std::shared_ptr<T>>().get();
                            });
    }
    static void registerRowIdentity(QMetaType type,
                                    std::function<const void *(const QVariant &)> identity);

Q_SIGNALS:
    // The arranged rows were replaced (content, sort, filter or a rearrangement).
    void arrangedObjectsChanged();
    void selectionIndexesChanged();
    void sortDescriptorsChanged();

private:
    void arrange();
    void arrangeFilteredAndSorted();
    void invalidateContentIndex() { _contentIndexValid = false; }

    KeyPathAccessor _accessor;
    QVariantList _content;
    QVariantList _arranged;
    // Empty while the arranged rows are the content itself (no filter, no sort).
    QList<qsizetype> _arrangedToContent;
    bool _identityOrder = true;
    QList<SortDescriptor> _sortDescriptors;
    FilterPredicate _filter;
    QList<qsizetype> _selection;
    mutable QHash<const void *, qsizetype> _contentIndex;
    mutable bool _contentIndexValid = false;
};

} // namespace zv
