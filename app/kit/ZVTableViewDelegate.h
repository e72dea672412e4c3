#pragma once

#include <QString>

class QKeyEvent;
class QObject;
class ZVTableView;

// What an item table asks of its owner. Every message is optional: the defaults answer
// false, "not handled", and the table then does its own thing.
class ZVTableViewDelegate
{
public:
    virtual ~ZVTableViewDelegate() = default;

    // A key went down in the table; true when the owner handled it (the table then does
    // nothing more).
    virtual bool tableKeyDown(QKeyEvent *event, ZVTableView *table)
    {
        (void)event;
        (void)table;
        return false;
    }
    // The table's "removeSelectedItems:" action; true when the owner takes it.
    virtual bool tableRemoveSelectedItems(ZVTableView *table)
    {
        (void)table;
        return false;
    }
    // The table's "showInfo:" action, once per selected item; true when the owner takes it
    // (otherwise the table opens each selected item in the browser).
    virtual bool tableShowInfo(QObject *sender)
    {
        (void)sender;
        return false;
    }
    // The tooltip of a cell, by its column's identifier and its row; a null text for none.
    virtual QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row)
    {
        (void)table;
        (void)columnIdentifier;
        (void)row;
        return {};
    }
    // Whether a cell's control (a buy button) takes clicks; asked as the cell is drawn.
    virtual bool tableCellIsEnabled(ZVTableView *table, const QString &columnIdentifier, int row)
    {
        (void)table;
        (void)columnIdentifier;
        (void)row;
        return true;
    }
    // A cell is about to be drawn (its value is read next): the owner may start work for it,
    // such as loading its artwork.
    virtual void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier, int row)
    {
        (void)table;
        (void)columnIdentifier;
        (void)row;
    }
};
