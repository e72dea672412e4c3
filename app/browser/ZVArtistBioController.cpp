/*
 * Builds a window around a rich-text view and fills it in the constructor with the HTML page made
 * from the artist. A clicked link goes through openLink to _searches, which also starts the
 * searches by name. Their answers come back to requestDidFinish or requestDidFail, where take
 * matches the accessor to a search before anything is shown. The window outlives its closing and
 * is deleted with the controller.
 */
#include "ZVArtistBioController.h"

#include "FlushLayout.h"
#include "ArtistResources.h"
#include "ZVArtistHtml.h"
#include "ZVArtistHtmlView.h"

#include "ZVErrors.h"
#include "ZVProgressIndicator.h"
#include "ZVSearchAccessor.h"

#include "ZVWindow.h"
#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include "ui/Alert.h"

#include <QCloseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The window's background: the artist pages' noise pattern.
class GrainedBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QImage pattern = zvArtistImage("artist_noise_bg");
        // Without the image a plain dark fill stands in; otherwise the brush repeats the pattern
        // over the whole box.
        if (pattern.isNull())
            painter.fillRect(rect(), QColor(38, 38, 40));
        else
            painter.fillRect(rect(), QBrush(pattern));
    }
};

} // namespace

ZVArtistBioController::ZVArtistBioController(const LFMArtistPtr &artist, QObject *parent)
    : ZVArtistBioWindow(parent)
    , _artist(artist)
{
    // A window of the application's own look, with its close button (the window manager's
    // frame, if any, is off); Escape closes it too.
    auto *window = new ZVWindow;
    _window = window;
    // Closing then only hides the window, so _window stays valid until the destructor deletes it;
    // it has no parent that would do so.
    _window->setAttribute(Qt::WA_DeleteOnClose, false);
    _window->resize(460, 420 + ZVWindowTitleBar::kHeight + ZVWindowBottomBar::kHeight);
    _window->setWindowTitle(artist ? artist->name() : QString());
    _window->installEventFilter(this);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), _window);
    // Escape takes the same road as the close button: QWidget::close sends a close event, which
    // eventFilter sees.
    connect(escape, &QShortcut::activated, _window, &QWidget::close);
    _containerView = new GrainedBox;
    window->setContentView(_containerView);
    auto *inner = zv::flushColumn(_containerView);
    _contentWebView = new ZVArtistHtmlView([this](const QUrl &url) { openLink(url); });
    _contentWebView->setDrawsBackground(false);
    _contentWebView->setAccessibleName(tr("Biography"));
    inner->addWidget(_contentWebView);
    _progressIndicator = new ZVProgressIndicator(_containerView);
    _progressIndicator->setColour(Qt::white);
    _progressIndicator->setDisplayedWhenStopped(false);
    _progressIndicator->setKeepsCentredInParent(true);
    _progressIndicator->resize(34, 34);
    _progressIndicator->raise();
    _progressIndicator->startAnimation();
    processTemplate();
}

ZVArtistBioController::~ZVArtistBioController()
{
    cancelSearches();
    delete _window;
}

void ZVArtistBioController::processTemplate()
{
    // Rich text is laid out as it is set: the page has loaded once it is shown.
    _contentWebView->showHtml(ZVArtistHtml::bioPage(_artist));
    _progressIndicator->stopAnimation();
}

void ZVArtistBioController::close()
{
    if (_window)
        _window->close();
}

// Sees the close event before the window handles it, so windowWillClose is sent while the window
// is still there. The event is not swallowed: the base filter returns false and the close goes on.
bool ZVArtistBioController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Close) {
        cancelSearches();
        Q_EMIT windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

void ZVArtistBioController::cancelSearches()
{
    _searches.cancelAll();
}

void ZVArtistBioController::openLink(const QUrl &url)
{
    _searches.openLink(url);
}

// The flag given to start is false for an artist and true for a label.
void ZVArtistBioController::searchForArtistWithName(const QString &name)
{
    _searches.start(name, false);
}

void ZVArtistBioController::searchForLabelWithName(const QString &name)
{
    _searches.start(name, true);
}

void ZVArtistBioController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                             const QString &)
{
    // The local shared pointer keeps the search alive through showFound and the alert, after take
    // has handed it over. A null result means the accessor is not one of the current searches.
    const std::shared_ptr<ZVSearchAccessor> search = _searches.take(accessor);
    if (!search)
        return;
    const QString missing = ZVStoreLinkSearches::showFound(*search, result);
    if (!missing.isEmpty())
        showAlert(missing);
}

void ZVArtistBioController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                           const QString &)
{
    if (_searches.take(accessor))
        showAlert(error.localizedDescription());
}

void ZVArtistBioController::showAlert(const QString &message)
{
    zv::Alert alert;
    alert.setMessageText(message);
    alert.addButton(tr("OK"));
    alert.runModal(_window);
}
