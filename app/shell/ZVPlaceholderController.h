#pragma once

#include "ZVController.h"

#include <QString>

class QLabel;

// A screen that shows only a title on the dark background: what a source row shows while the
// subsystem behind it has no screen of its own yet.
class ZVPlaceholderController : public ZVController
{
    Q_OBJECT

public:
    explicit ZVPlaceholderController(const QString &title, QObject *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

private:
    QLabel *_titleLabel = nullptr;
};
