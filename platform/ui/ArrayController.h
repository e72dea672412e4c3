#pragma once

#include "foundation/Archivable.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <vector>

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
    // nullptr (an empty function) restores the built-in accessor.
    static void setDefaultKeyPathAccessor(KeyPathAccessor accessor);
    static QVariant builtInValueForKeyPath(const QVariant &row, const QString &keyPath);

    // This controller's accessor; empty means the default.
    void setKeyPathAccessor(KeyPathAccessor accessor);
    QVariant valueForKeyPath(const QVariant &row, const QString &keyPath) const;

    // Rows held as one list of another type, shared rather than copied: a row's QVariant is
    // made when the row is read, and its identity (as rowIdentity() answers it) without that.
    class RowList
    {
    public:
        virtual ~RowList() = default;
        virtual qsizetype size() const = 0;
        virtual QVariant at(qsizetype index) const = 0;
        virtual const void *identityAt(qsizetype index) const = 0;
    };

    // The rows as given. Setting the content rearranges at once.
    const QVariantList &content() const;
    void setContent(const QVariantList &content);
    // The same content as setContent() of each object's archivableVariant(), with the list
    // kept as it is (a long list is taken without a step per row): rows are made as they are
    // read, and content() makes them all once. Null objects are no rows.
    template<class T>
        requires std::derived_from<T, Archivable>
    void setContentObjects(const QList<std::shared_ptr<T>> &objects);
    void addObject(const QVariant &row);
    void addObjects(const QVariantList &rows);
    // Removes the arranged rows at those positions from the content.
    void removeObjectsAtArrangedObjectIndexes(const QList<qsizetype> &indexes);
    // The position of a row in the content (compared as sameRow() does), or -1. Looked up
    // in an index built once per content change for rows held by pointer (rows among the
    // first few are found without it).
    qsizetype indexOfContentObject(const QVariant &row) const;

    QList<SortDescriptor> sortDescriptors() const { return _sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor> &descriptors);

    // The filter hook of filter bars: rows for which it answers false are not arranged.
    using FilterPredicate = std::function<bool(const QVariant &row)>;
    void setFilterPredicate(FilterPredicate predicate);
    bool hasFilterPredicate() const { return bool(_filter); }

    // Filters and sorts the content again (after the rows' values changed, say).
    void rearrangeObjects();

    // The arranged rows; the list is made on the first call after a rearrangement.
    const QVariantList &arrangedObjects() const;
    qsizetype arrangedCount() const
    {
        return _identityOrder ? contentCount() : _arrangedToContent.size();
    }
    // A null QVariant out of range.
    QVariant arrangedObjectAt(qsizetype index) const;
    // Each arranged row's position in the content.
    qsizetype contentIndexOfArrangedObject(qsizetype index) const
    {
        if (_identityOrder)
            return index >= 0 && index < contentCount() ? index : -1;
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
    template<class T>
    class ObjectRowList;

    void setContentRowList(std::shared_ptr<const RowList> rows);
    qsizetype contentCount() const { return _rowList ? _rowList->size() : _content.size(); }
    // The content row at a position: in the content, or made into scratch.
    const QVariant &contentRow(qsizetype index, QVariant &scratch) const;
    const void *contentIdentityAt(qsizetype index) const;
    // Turns a row list into the content's QVariantList (before the content is changed or
    // handed out as a list).
    void makeContent() const;
    void arrange();
    // Rearranges after a change of the content; selected: the rows selected before it.
    void arrange(const QVariantList &selected);
    void arrangeFilteredAndSorted();
    void invalidateContentIndex()
    {
        _contentIndexValid = false;
        _keptSortTexts = {};
    }

    KeyPathAccessor _accessor;
    // The content: a row list as it was given, until makeContent() turns it into _content.
    mutable std::shared_ptr<const RowList> _rowList;
    mutable QVariantList _content;
    // The arranged rows, when not the content itself: made on demand from _arrangedToContent.
    mutable QVariantList _arranged;
    mutable bool _arrangedMade = true;
    // Empty while the arranged rows are the content itself (no filter, no sort).
    QList<qsizetype> _arrangedToContent;
    bool _identityOrder = true;
    QList<SortDescriptor> _sortDescriptors;
    FilterPredicate _filter;
    QList<qsizetype> _selection;
    // The prepared texts of the last one-level sort of every row, by content position.
    struct KeptSortTexts
    {
        bool valid = false;
        QString keyPath;
        SortComparison comparison = SortComparison::Compare;
        std::vector<QString> texts;
    };
    KeptSortTexts _keptSortTexts;
    mutable QHash<const void *, qsizetype> _contentIndex;
    mutable bool _contentIndexValid = false;
};

template<class T>
class ArrayController::ObjectRowList final : public ArrayController::RowList
{
public:
    explicit ObjectRowList(const QList<std::shared_ptr<T>> &objects)
        : _objects(objects)
    {}
    qsizetype size() const override { return _objects.size(); }
    QVariant at(qsizetype index) const override { return archivableVariant(_objects.at(index)); }
    const void *identityAt(qsizetype index) const override
    {
        return static_cast<const Archivable *>(_objects.at(index).get());
    }

private:
    QList<std::shared_ptr<T>> _objects;
};

template<class T>
    requires std::derived_from<T, Archivable>
void ArrayController::setContentObjects(const QList<std::shared_ptr<T>> &objects)
{
    // Only a list with null objects in it is copied, without them.
    if (std::none_of(objects.cbegin(), objects.cend(), [](const auto &object) { return !object; })) {
        setContentRowList(std::make_shared<const ObjectRowList<T>>(objects));
        return;
    }
    QList<std::shared_ptr<T>> kept;
    kept.reserve(objects.size());
    for (const std::shared_ptr<T> &object : objects)
        if (object)
            kept.append(object);
    setContentRowList(std::make_shared<const ObjectRowList<T>>(kept));
}

} // namespace zv
