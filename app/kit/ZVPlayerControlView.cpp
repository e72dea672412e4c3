/*
 * A plain container: construction only hands the parent to QWidget.
 */
#include "ZVPlayerControlView.h"

ZVPlayerControlView::ZVPlayerControlView(QWidget *parent)
    : QWidget(parent)
{}
