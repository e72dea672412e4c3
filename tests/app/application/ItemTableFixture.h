#pragma once

class QWidget;

// An item table with the columns "Track" (shown) and "Artists" (hidden), in the parent.
// (Its own source: the item table's headers and the local store's both declare
// zv::SortDescriptor.)
QWidget *makeItemTable(QWidget *parent);
