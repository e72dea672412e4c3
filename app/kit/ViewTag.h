#pragma once

class QWidget;

// An integer tag on any widget, by which container views and pages find their subviews;
// -1 when none was set.
int viewTag(const QWidget *view);
void setViewTag(QWidget *view, int tag);
// The first direct child of parent with the tag, or null.
QWidget *viewWithTag(const QWidget *parent, int tag);
