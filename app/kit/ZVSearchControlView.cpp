/*
 * Builds a plain QWidget under the given parent and adds no behaviour.
 */
#include "ZVSearchControlView.h"

ZVSearchControlView::ZVSearchControlView(QWidget *parent)
    : QWidget(parent)
{}
