#include "StartupDeferral.h"

#include "AppController.h"

#include "foundation/CurlLibrary.h"
#include "foundation/OperationQueue.h"

#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QLineEdit>
#include <QPointer>

#include <fontconfig/fontconfig.h>

namespace {

// Enables the field's clear button before its first typed text (so that the button fades in
// with it as always), or at the first text that comes otherwise, then lets go.
class ClearButtonOnFirstUse : public QObject
{
public:
    explicit ClearButtonOnFirstUse(QLineEdit *field)
        : QObject(field)
        , _field(field)
    {
        field->installEventFilter(this);
        _textConnection = connect(field, &QLineEdit::textChanged, this,
                                  [this](const QString &text) {
                                      if (!text.isEmpty())
                                          enable();
                                  });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _field
            && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod))
            enable();
        return false;
    }

private:
    void enable()
    {
        disconnect(_textConnection);
        _field->removeEventFilter(this);
        _field->setClearButtonEnabled(true);
        deleteLater();
    }

    QLineEdit *_field;
    QMetaObject::Connection _textConnection;
};

} // namespace

void zvEnableClearButtonOnFirstUse(QLineEdit *field)
{
    if (!field || field->isClearButtonEnabled())
        return;
    if (!field->text().isEmpty()) {
        field->setClearButtonEnabled(true);
        return;
    }
    new ClearButtonOnFirstUse(field);
}

void zvPreloadHttpLibrary()
{
    // Drained with every other queue at quit.
    static zv::OperationQueue *queue = new zv::OperationQueue(1, QStringLiteral("HttpLibrary"));
    queue->addOperation([] { zv::CurlLibrary::shared(); });
}

void zvPreloadImageFormats()
{
    // Drained with every other queue at quit.
    static zv::OperationQueue *queue = new zv::OperationQueue(1, QStringLiteral("ImageFormats"));
    queue->addOperation([] {
        // Asked for PNG, the reader asks every plugin whether it reads PNG (loading each), as
        // for a file named so; the empty buffer then gives it nothing to read.
        QBuffer empty;
        QImageReader reader(&empty, QByteArrayLiteral("png"));
        reader.canRead();
    });
}

void zvPreloadFontConfiguration()
{
    // Drained with every other queue at quit. Qt's font database takes the configuration
    // read here (or reads its own if it comes first: the library keeps one).
    static zv::OperationQueue *queue
        = new zv::OperationQueue(1, QStringLiteral("FontConfiguration"));
    queue->addOperation([] { FcInit(); });
}

bool zvBuildAndLaunch(AppController &controller)
{
    controller.awakeFromNib();
    const bool prefetching = controller.prefetchBootstrap();
    if (!controller.launch())
        return false;
    // The requests made ahead have opened it by themselves.
    if (!prefetching)
        zvPreloadHttpLibrary();
    return true;
}
