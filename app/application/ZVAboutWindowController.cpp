/*
 * Builds the about window once, in the constructor of the single instance, and afterwards only
 * shows it or changes its version line. The constructor fills that line through setVersions() with
 * empty arguments, the same call that can later replace it. The licence sheet is made at the first
 * request and then reused. Credits and licence both go through one helper that makes a text view
 * with inactive links, and the licence text comes from ZVLicenseWindowController, which also uses
 * it for the agreement.
 */
#include "ZVAboutWindowController.h"

#include "ImageNamed.h"
#include "WindowPlacement.h"
#include "ZVLicenseWindowController.h"

#include "foundation/BundleInfo.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <utility>

namespace {

// A file that cannot be opened gives an empty string, so the caller needs no error path and its
// view simply stays blank.
QString aboutResourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QTextBrowser *richTextView(const QString &html, QWidget *parent)
{
    auto *view = new QTextBrowser(parent);
    // Links go to the desktop's opener only through the kit; here they stay text.
    view->setOpenLinks(false);
    view->setHtml(html);
    return view;
}

} // namespace

ZVAboutWindowController &ZVAboutWindowController::sharedInstance()
{
    // Never destroyed: its window must not outlive the application object.
    static auto *instance = new ZVAboutWindowController;
    return *instance;
}

ZVAboutWindowController::ZVAboutWindowController()
{
    _window = new QWidget(nullptr, Qt::Dialog);
    _window->setObjectName(QStringLiteral("aboutWindow"));
    _window->setWindowTitle(tr("About Zarvel"));
    _window->setFixedSize(420, 460);
    auto *layout = new QVBoxLayout(_window);
    layout->setContentsMargins(24, 20, 24, 18);

    auto *icon = new QLabel(_window);
    icon->setAlignment(Qt::AlignCenter);
    const QImage image = zvImageNamed(QStringLiteral("zarvel_32"));
    // Without the image the label stays empty but keeps its fixed height, so the rest of the
    // layout does not move.
    if (!image.isNull())
        icon->setPixmap(QPixmap::fromImage(
            image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    icon->setFixedHeight(72);
    layout->addWidget(icon);

    auto *name = new QLabel(zv::BundleInfo::bundleName(), _window);
    name->setAlignment(Qt::AlignCenter);
    QFont bold = name->font();
    bold.setBold(true);
    // Scaled from the desktop's own font: a 10-point label font gives a 15-point name.
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    name->setFont(bold);
    layout->addWidget(name);

    _versionField = new QLabel(_window);
    _versionField->setObjectName(QStringLiteral("versionField"));
    _versionField->setAlignment(Qt::AlignCenter);
    layout->addWidget(_versionField);
    // Has to follow the creation of the version field, which setVersions() writes to without a
    // check. The empty arguments select this application's own versions.
    setVersions({}, {});

    _creditsTextView = richTextView(aboutResourceText(QStringLiteral(":/Credits.html")), _window);
    _creditsTextView->setObjectName(QStringLiteral("creditsTextView"));
    // The credits have the only stretch factor, so they take the height that the other rows leave
    // in the fixed window and scroll beyond it.
    layout->addWidget(_creditsTextView, 1);

    // The copyright line of the application's information strings.
    _copyrightField
        = new QLabel(tr("Copyright \u00a9 2009-2026 Quillfen. All rights reserved."), _window);
    _copyrightField->setObjectName(QStringLiteral("copyrightField"));
    _copyrightField->setAlignment(Qt::AlignCenter);
    QFont small = _copyrightField->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _copyrightField->setFont(small);
    layout->addWidget(_copyrightField);

    _licenseButton = new QPushButton(tr("License"), _window);
    _licenseButton->setObjectName(QStringLiteral("licenseButton"));
    connect(_licenseButton, &QPushButton::clicked, this, [this] { showLicense(); });
    layout->addWidget(_licenseButton, 0, Qt::AlignCenter);
}

QString ZVAboutWindowController::versionText(const QString &shortVersion,
                                             const QString &buildVersion)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the short version
    // would not be taken for a placeholder.
    return QStringLiteral("%1 (%2)").arg(shortVersion, buildVersion);
}

// Each version falls back by itself: "1.5" with an empty build version shows 1.5 beside this
// application's own build version.
void ZVAboutWindowController::setVersions(const QString &shortVersion, const QString &buildVersion)
{
    _versionField->setText(versionText(
        shortVersion.isEmpty() ? zv::BundleInfo::shortVersionString() : shortVersion,
        buildVersion.isEmpty()
            ? zv::BundleInfo::objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"))
                  .toString()
            : buildVersion));
}

// The exchange returns the old flag while setting it: the first call gets false and centres, later
// calls get true and leave the window where the user moved it.
void ZVAboutWindowController::showWindow()
{
    // Centred the first time it shows only.
    zvShowWindow(_window, !std::exchange(_centred, true));
}

void ZVAboutWindowController::showLicense()
{
    // Closing the sheet only hides it, so later calls skip this block. The QPointer turns null if
    // the sheet is ever destroyed, and it is then built again.
    if (!_licenseSheet) {
        _licenseSheet = new QDialog(_window);
        _licenseSheet->setObjectName(QStringLiteral("licenseSheet"));
        _licenseSheet->setWindowTitle(tr("License"));
        // Blocks the about window alone; the application's other windows stay usable while the
        // licence is open.
        _licenseSheet->setWindowModality(Qt::WindowModal);
        _licenseSheet->resize(520, 420);
        auto *layout = new QVBoxLayout(_licenseSheet);
        auto *text = richTextView(ZVLicenseWindowController::licenseText(), _licenseSheet);
        text->setObjectName(QStringLiteral("licenseTextView"));
        layout->addWidget(text);
        auto *buttons = new QDialogButtonBox(_licenseSheet);
        QPushButton *close = buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole);
        close->setObjectName(QStringLiteral("licenseCloseButton"));
        connect(buttons, &QDialogButtonBox::accepted, _licenseSheet, &QDialog::accept);
        layout->addWidget(buttons);
    }
    // open() returns at once, unlike exec(), so the caller does not wait for the sheet to close.
    _licenseSheet->open();
}
