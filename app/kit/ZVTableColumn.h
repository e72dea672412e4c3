#pragma once

#include "ui/ArrayController.h"

#include <QPointer>
#include <QString>

#include <utility>

class ZVTableCell;

// A column of an item table. The identifier is the column's English name ("Track",
// "Artists", "Played Status"): menus, saved layouts and tables that share their column
// state find the column by it, so a change of language keeps them. The title is what the
// header shows (the translated name, or nothing when the header draws an image).
struct ZVTableColumn
{
    // The fields in order, each with its default: {"Track", tr("Track"), "self", {}, cell}.
    ZVTableColumn(QString identifier = {}, QString title = {},
                  QString keyPath = QStringLiteral("self"), QString valueTransformerName = {},
                  ZVTableCell *cell = nullptr, int width = 100, int minimumWidth = 20,
                  bool hidden = false, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                  QString sortKeyPath = {},
                  zv::SortComparison sortComparison = zv::SortComparison::CaseInsensitiveCompare,
                  QString headerImageName = {})
        : identifier(std::move(identifier))
        , title(std::move(title))
        , keyPath(std::move(keyPath))
        , valueTransformerName(std::move(valueTransformerName))
        , cell(cell)
        , width(width)
        , minimumWidth(minimumWidth)
        , hidden(hidden)
        , alignment(alignment)
        , sortKeyPath(std::move(sortKeyPath))
        , sortComparison(sortComparison)
        , headerImageName(std::move(headerImageName))
    {
    }

    // A left-aligned column, shown and at least 20 wide, that sorts by sortKeyPath (by its
    // own keyPath when none is given).
    static ZVTableColumn sorted(QString identifier, QString title, QString keyPath,
                                ZVTableCell *cell, int width, QString sortKeyPath = {},
                                zv::SortComparison comparison
                                = zv::SortComparison::CaseInsensitiveCompare)
    {
        QString sortKey = sortKeyPath.isEmpty() ? keyPath : std::move(sortKeyPath);
        return {std::move(identifier), std::move(title), std::move(keyPath), {}, cell, width,
                20, false, Qt::AlignLeft | Qt::AlignVCenter, std::move(sortKey), comparison};
    }

    // Text columns (names, titles, labels: the wide ones) give way when the table narrows and
    // share the room when it widens; marks, numbers, prices, buttons and pictures keep their
    // width.
    bool isFlexible() const { return headerImageName.isEmpty() && width >= 80; }

    QString identifier;
    QString title;
    // Read from each row (the arranged row object, not the item) for the cell's value.
    QString keyPath;
    // A registered value transformer applied to the value, or none.
    QString valueTransformerName;
    // The cell that draws the column; the table's plain text cell when none. The table
    // takes it over.
    ZVTableCell *cell;
    int width;
    int minimumWidth;
    bool hidden;
    Qt::Alignment alignment;
    // Clicking the header sorts by this key path (empty: the column does not sort).
    QString sortKeyPath;
    zv::SortComparison sortComparison;
    // An image resource the header draws in place of the title.
    QString headerImageName;
};
