/*
 * Builds the sharing sheet with three alternative contents (progress, link and set-up notice) and
 * takes a share from the request to the displayed link. shareCrate() comes first and sets the
 * crate that the later steps use: a share still in force goes straight to the link, otherwise
 * send() starts a request whose answer arrives in qfAccessorDidFinish() or qfAccessorDidFail(). A
 * good answer is stored on the crate and then shown from there, so the crate is the source of what
 * the link content displays. setCurrentView() does the switching between contents.
 */
#include "ZVCrateShareController.h"

#include "CratesResources.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"
#include "ZVCrateExportController.h"
#include "ZVCrateProgressView.h"

#include "ZVExtensions.h"
#include "ZVFormatting.h"
#include "ZVRolloverButton.h"

#include "ZVItem.h"

#include "objectstore/ManagedObjectContext.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ZVCrateShareController::ZVCrateShareController(QObject *parent)
    : ZVModalTaskController(parent)
{
    buildSheet();
}

// Detaches the accessor, so that an answer arriving later is not delivered to a destroyed
// controller.
ZVCrateShareController::~ZVCrateShareController()
{
    if (_sharing)
        _sharing->setDelegate(nullptr);
}

void ZVCrateShareController::buildSheet()
{
    zvInitCratesResources();
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("CrateSharing"));
    // The selector goes by object name, so it must match the name set above; the border then stays
    // off other dialogs.
    sheet->setStyleSheet(QStringLiteral("QDialog#CrateSharing { border: 1px solid palette(dark); "
                                        "border-top: none; }"));

    // The progress view: the indicator with the cancel button, and the text below.
    auto *progressView = new QWidget(sheet);
    progressView->setObjectName(QStringLiteral("progressView"));
    // The size is fixed here because setCurrentView() gives the sheet the size of the content it
    // shows.
    progressView->setFixedSize(420, 80);
    auto *progress = new QProgressBar(progressView);
    progress->setObjectName(QStringLiteral("progressIndicator"));
    progress->setTextVisible(false);
    auto *cancel = new ZVRolloverButton(progressView);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setToolTip(tr("Cancel crate sharing"));
    // The button's local name hides the method of the same name, hence this-> in the call.
    connect(cancel, &QAbstractButton::clicked, this, [this] { this->cancel(); });
    auto *label = new QLabel(tr("Sharing crate..."), progressView);
    label->setObjectName(QStringLiteral("progressLabel"));
    label->setTextFormat(Qt::PlainText);
    ZVCrateProgressView::layOutPanel(progressView, progress, cancel, label,
                                     QMargins(20, 18, 20, 18));

    // The link view: the expiry, the link, and the buttons.
    auto *linkView = new QWidget(sheet);
    linkView->setObjectName(QStringLiteral("linkView"));
    linkView->setFixedSize(480, 130);
    auto *validUntil = new QLabel(linkView);
    validUntil->setObjectName(QStringLiteral("validUntilLabel"));
    validUntil->setTextFormat(Qt::PlainText);
    auto *link = new QLineEdit(linkView);
    link->setObjectName(QStringLiteral("linkField"));
    link->setReadOnly(true);
    auto *update = new QPushButton(tr("Update"), linkView);
    update->setObjectName(QStringLiteral("updateButton"));
    // In a dialog an auto-default button takes over the Return key once it has focus; switching
    // that off here and on the close button leaves Return to Copy Link.
    update->setAutoDefault(false);
    connect(update, &QPushButton::clicked, this, [this] { this->update(); });
    auto *close = new QPushButton(tr("Cancel"), linkView);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { this->cancel(); });
    auto *copy = new QPushButton(tr("Copy Link"), linkView);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setDefault(true);
    connect(copy, &QPushButton::clicked, this, [this] { copyLink(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(copy);
    auto *linkLayout = new QVBoxLayout(linkView);
    linkLayout->setContentsMargins(20, 16, 20, 16);
    linkLayout->addWidget(validUntil);
    linkLayout->addWidget(link);
    linkLayout->addStretch(1);
    linkLayout->addLayout(buttons);

    // What the sheet says while the sharing service is not set up.
    auto *setUpView = new QWidget(sheet);
    setUpView->setObjectName(QStringLiteral("setUpView"));
    setUpView->setFixedSize(440, 120);
    auto *setUpText = new QLabel(
        tr("Crate sharing is not set up: enter the sharing service's address and signing key "
           "in the Crates preferences."),
        setUpView);
    setUpText->setObjectName(QStringLiteral("setUpLabel"));
    setUpText->setWordWrap(true);
    auto *settings = new QPushButton(tr("Open Preferences"), setUpView);
    settings->setObjectName(QStringLiteral("openPreferencesButton"));
    settings->setAutoDefault(false);
    connect(settings, &QPushButton::clicked, this, [this] {
        end();
        ZVApplication::showPreferences(QStringLiteral("Crates"));
    });
    auto *dismiss = new QPushButton(tr("Close"), setUpView);
    dismiss->setObjectName(QStringLiteral("setUpCloseButton"));
    dismiss->setDefault(true);
    connect(dismiss, &QPushButton::clicked, this, [this] { this->cancel(); });
    auto *setUpButtons = new QHBoxLayout;
    setUpButtons->addStretch(1);
    setUpButtons->addWidget(settings);
    setUpButtons->addWidget(dismiss);
    auto *setUpLayout = new QVBoxLayout(setUpView);
    setUpLayout->setContentsMargins(20, 16, 20, 16);
    setUpLayout->addWidget(setUpText);
    setUpLayout->addStretch(1);
    setUpLayout->addLayout(setUpButtons);

    // A child not hidden explicitly would appear together with the dialog, so all three start
    // hidden and setCurrentView() shows the one wanted.
    progressView->hide();
    linkView->hide();
    setUpView->hide();
    _setUpView = setUpView;
    setSheet(sheet);
    setProgressIndicator(progress);
    setProgressLabel(label);
    setCancelButton(cancel);
    _progressView = progressView;
    _linkView = linkView;
    _linkField = link;
    _validUntilLabel = validUntil;
    _updateButton = update;
    // Runs after the sheet and its controls have been handed over. The tooltip is set once more
    // afterwards, so the sharing text stands whatever this call does to the button.
    awakeFromNib();
    cancel->setToolTip(tr("Cancel crate sharing"));
}

// The view must be one of the three contents: the loop knows no others, so a different widget
// would not be hidden at the next switch.
void ZVCrateShareController::setCurrentView(QWidget *view)
{
    // One content at a time; the sheet takes the view's size, its top left staying put.
    for (QWidget *other : {_progressView.data(), _linkView.data(), _setUpView.data()}) {
        if (other && other != view)
            other->hide();
    }
    QDialog *dialog = sheet();
    // The corner is read before the resize and restored on a visible sheet only; before the first
    // showing, the position is left to showSheet().
    const QPoint topLeft = dialog->geometry().topLeft();
    view->move(0, 0);
    view->show();
    dialog->setFixedSize(view->size());
    if (dialog->isVisible())
        dialog->move(topLeft);
    _currentView = view;
}

// Reads the crate, not the service's answer, so a stored share and a fresh one are shown the same
// way. A fresh answer must therefore be stored on the crate before this is called.
void ZVCrateShareController::setupLinkView()
{
    const QDateTime until = ZVVirtualCrate::shareValidUntil(*_crate);
    // The expiry is turned into local time before the time of day is cut off, because the date can
    // differ: 23:30 UTC on 5 March reads as 6 March at UTC+1.
    _validUntilLabel->setText(
        tr("Link valid until %1")
            .arg(QLocale().toString(until.toLocalTime().date(), QLocale::ShortFormat)));
    _linkField->setText(ZVVirtualCrate::shareURL(*_crate));
}

// The crate must not be null. The content is chosen before the sheet is shown, so the sheet opens
// at the right size.
void ZVCrateShareController::shareCrate(const zv::ManagedObjectPtr &crate)
{
    _crate = crate;
    const QString shareID = ZVVirtualCrate::shareID(*crate);
    const QDateTime until = ZVVirtualCrate::shareValidUntil(*crate);
    // The stored share is reused only with an identifier, which update() needs, and a valid expiry
    // still ahead. The comparison is strict: with an expiry of 12:00 UTC the link is shown at
    // 11:59, while at 12:00 a new share is requested.
    if (!shareID.isEmpty() && until.isValid() && QDateTime::currentDateTimeUtc() < until) {
        _updateButton->show();
        setupLinkView();
        setCurrentView(_linkView);
    } else {
        send(false);
    }
    showSheet();
}

void ZVCrateShareController::update()
{
    send(true);
}

// Starts a request and returns; the outcome comes through the delegate methods. The crate's
// document is built anew on each call, so an update carries the entries as they are now.
void ZVCrateShareController::send(bool asUpdate)
{
    setCurrentView(_progressView);
    setIndeterminate();
    // An earlier accessor is detached before it is replaced, so its late answer cannot be taken
    // for that of the new request.
    if (_sharing)
        _sharing->setDelegate(nullptr);
    _sharing = QFAccessor::create(this);
    if (asUpdate)
        _sharing->updateCrate(crateAsDictonary(), ZVVirtualCrate::shareID(*_crate));
    else
        _sharing->shareCrate(crateAsDictonary());
}

// The entry's kind serves as index into the three lists: 0 goes to tracks, 1 to releases, 2 to
// charts. The order of that enumeration must therefore agree with the keys below. Entries without
// an item are left out.
QVariantMap ZVCrateShareController::crateAsDictonary() const
{
    QVariantList lists[3];
    for (const ZVCrateExportController::Entry &entry :
         ZVCrateExportController::entriesOfCrate(*_crate)) {
        if (entry.item)
            lists[int(entry.kind)].append(entry.item->asDictionary(true));
    }
    return {{QStringLiteral("name"), ZVVirtualCrate::name(*_crate)},
            {QStringLiteral("version"), QStringLiteral("1.0")},
            {QStringLiteral("tracks"), lists[0]},
            {QStringLiteral("releases"), lists[1]},
            {QStringLiteral("charts"), lists[2]}};
}

void ZVCrateShareController::qfAccessorDidFinish(QFAccessor *, const QVariantMap &result)
{
    if (cancelled())
        return;
    // A key missing from the answer reads as an empty string here. An empty identifier stored this
    // way makes the next shareCrate() request a new share.
    ZVVirtualCrate::setShareValidUntil(
        *_crate,
        ZVDates::localDateFromUTCString(result.value(QStringLiteral("validUntil")).toString()));
    ZVVirtualCrate::setShareURL(*_crate, result.value(QStringLiteral("url")).toString());
    ZVVirtualCrate::setShareID(*_crate, result.value(QStringLiteral("id")).toString());
    // Saved at once, so that a crash cannot lose a share the service made.
    if (zv::ManagedObjectContext *context = _crate->managedObjectContext())
        ZVExtensions::save(*context);
    setDeterminate(100.0);
    advanceProgress(100.0);
    // The share is fresh now, so Update is withdrawn; shareCrate() brings the button back when it
    // finds a share still valid.
    _updateButton->hide();
    setCurrentView(_linkView);
    setupLinkView();
}

void ZVCrateShareController::qfAccessorDidFail(QFAccessor *, const zv::Error &error)
{
    if (cancelled())
        return;
    if (error.domain() == QFErrorDomain && error.code() == QFNotConfiguredError) {
        // Nothing was sent: the sheet says what is missing, with no error alert.
        setCurrentView(_setUpView);
        // The task is not ended here: the sheet stays open until one of the notice's two buttons
        // ends it.
        return;
    }
    closeSheetWithFailure(tr("Failed to share crate"), error.localizedDescription());
    end();
}

// Takes the text from the field, so the clipboard gets exactly the link the user sees.
void ZVCrateShareController::copyLink()
{
    QGuiApplication::clipboard()->setText(_linkField->text());
    end();
}

// Serves the progress, link and set-up contents alike. The base class comes first, so that an
// answer delivered while the accessor is being cancelled meets the cancelled() check in the
// delegate methods.
void ZVCrateShareController::cancel()
{
    ZVModalTaskController::cancel();
    if (_sharing)
        _sharing->cancel();
    end();
}
