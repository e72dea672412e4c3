#pragma once

#include "ZVController.h"

#include <QString>

class QLabel;

// A screen that shows only a line of text on the dark background: the artist page's
// information section while no Last.fm key is set.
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
