#pragma once

class QWidget;

// An item table with the columns "Track" (shown) and "Artists" (hidden), in the parent.
QWidget *makeItemTable(QWidget *parent);
