#pragma once

#include <QObject>

class QWidget;

// The artist's biography window as the artist page sees it (made by ZVWebViews): the page
// shows and places the window and hears when it closes.
class ZVArtistBioWindow : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ZVArtistBioWindow() override;

    virtual QWidget *window() const = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void windowWillClose();
};
