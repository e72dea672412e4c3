#pragma once

#include <QList>

#include <memory>

// Lookups in a list model's rows kept as shared pointers (the tagger's files and search
// results).
namespace ZVSharedRows {

// The object of a row; null for a row outside the list.
template<class T>
std::shared_ptr<T> at(const QList<std::shared_ptr<T>> &rows, int row)
{
    return row >= 0 && row < rows.size() ? rows.at(row) : nullptr;
}

// The row that holds the object, or -1.
template<class T>
int rowOf(const QList<std::shared_ptr<T>> &rows, const T *object)
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).get() == object)
            return row;
    }
    return -1;
}

} // namespace ZVSharedRows
