// The Tagging pane: the artwork template and the tagging limits, and the keys of the cover-
// search services.

#include "ZVPreferencesController.h"
#include "ZVPreferencesPanes.h"

#include "PreferencesResources.h"
#include "ZVAdvancedDownloadPreferencesController.h"
#include "ZVDownloadFolderStructureModel.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVHotKeyRecorder.h"
#include "ZVPreferenceBindings.h"

#include "QFAccessor.h"
#include "SignedAwsSearchRequest.h"

#include "ImageNamed.h"
#include "ZVAccountAccessor.h"
#include "ZVKeychain.h"
#include "ZVProgressIndicator.h"
#include "ZVTheme.h"

#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/Responder.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace preferencepanes;

// Builds the four groups and hands them to makePane. The template pop-up is put together by hand
// because its entries come from the defaults and carry pictures, which tagPopup does not offer.
QWidget *ZVPreferencesController::makeTaggingPane()
{
    auto *group = new QGroupBox(tr("Artwork Tagging"));
    auto *form = new QFormLayout(group);
    _taggingTemplateButton = new QComboBox;
    _taggingTemplateButton->setObjectName(QStringLiteral("taggingTemplateButton"));
    _taggingTemplateButton->setIconSize(QSize(64, 64));
    // Tag 0 is taken by None, which is why templates numbered by position start at 1.
    _taggingTemplateButton->addItem(tr("None"), 0);
    const QVariantList templates = _defaults.arrayForKey(kTemplateImagesKey);
    for (qsizetype i = 0; i < templates.size(); ++i) {
        // {"name", "tag", "file"}; a bare image name counts as template i + 1.
        QVariantMap image = templates.at(i).toMap();
        // A string does not convert to a map, so toMap() left image empty and it is rebuilt here.
        // A bare name at i = 2 becomes "Template 3" with tag 3. Map entries keep their own tag,
        // and one without a "tag" value reads as 0, the same as None.
        if (templates.at(i).typeId() == QMetaType::QString)
            image = {{QStringLiteral("name"), tr("Template %1").arg(i + 1)},
                     {QStringLiteral("tag"), int(i + 1)},
                     {QStringLiteral("file"), templates.at(i)}};
        // The picture is at most 128 pixels on its longer edge, twice the 64-point icon size set
        // above. A null image passes through scaledToFit unchanged, and the entry then shows its
        // name without an icon.
        const QImage picture
            = scaledToFit(zvImageNamed(image.value(QStringLiteral("file")).toString()), 64);
        _taggingTemplateButton->addItem(QIcon(QPixmap::fromImage(picture)),
                                        image.value(QStringLiteral("name")).toString(),
                                        image.value(QStringLiteral("tag")).toInt());
    }
    // Bound after the loop, when the entries and their tags are all present for the stored tag to
    // be matched against.
    ZVPreferenceBindings::bindComboBoxTag(_taggingTemplateButton, kTemplateKey, _defaults);
    form->addRow(tr("Template:"), _taggingTemplateButton);
    // Never has tag 0 but is listed last: display order and tag are independent here.
    form->addRow(
        tr("Use the template for images up to:"),
        tagPopup(
            {{tr("80 pixels"), 1}, {tr("120 pixels"), 2}, {tr("180 pixels"), 3}, {tr("Never"), 0}},
            QStringLiteral("artworkTaggingTemplateLimit"), _defaults));
    form->addRow(checkBox(tr("Tag every loaded file of the same album"),
                          QStringLiteral("artworkTaggingTagAlbums"), _defaults));
    auto *limit = new QSpinBox;
    // The range is set before the binding because a spin box clamps its value to its range, and
    // the default range ends at 99: a limit of 500 would not fit.
    limit->setRange(0, 10000);
    // A spin box shows this text in place of the number at its minimum, so 0 reads as "No limit".
    // Raising the minimum would move the text to another value.
    limit->setSpecialValueText(tr("No limit"));
    ZVPreferenceBindings::bindSpinBox(limit, QStringLiteral("artworkTaggingImportLimit"),
                                      _defaults);
    form->addRow(tr("Files tagged at once:"), limit);
    // The last argument inverts the binding, since the title says when to warn while the key is
    // worded as suppressing the alert.
    form->addRow(checkBox(tr("Warn me when the limit is reached"),
                          QStringLiteral("artworkTaggingImportLimitAlertSuppress"), _defaults,
                          true));

    auto *discogs = new QGroupBox(tr("Discogs"));
    auto *discogsForm = new QFormLayout(discogs);
    discogsForm->addRow(tr("API key:"),
                        settingField(QStringLiteral("artworkDiscogsApiKey"), _defaults,
                                     tr("10 hexadecimal digits")));
    discogsForm->addRow(tr("Address:"), settingField(QStringLiteral("artworkDiscogsUrl"), _defaults));
    discogsForm->addRow(hintLabel(tr("Discogs gives API keys to its members in their account's "
                                     "developer settings.")));

    auto *retailer = new QGroupBox(tr("Online Retailer"));
    auto *retailerForm = new QFormLayout(retailer);
    retailerForm->addRow(tr("Key identifier:"),
                         settingField(QStringLiteral("productSearchAccessKeyId"), _defaults,
                                      tr("20 letters and digits")));
    // Made before the secret field, which takes a pointer to it, but added to the form afterwards
    // so that it sits under that field. It starts empty.
    QLabel *secretNote = hintLabel();
    // The two functions translate between the stored bytes and the key as text. They are a pair:
    // changing the format in one alone would leave keys already stored unreadable. Neither
    // captures anything, so they may be called after this method has returned.
    SecretForm compressed;
    compressed.decode = [](const QByteArray &stored) {
        return SignedAwsSearchRequest::decodeKey(stored);
    };
    compressed.encode = [](const QString &key) { return SignedAwsSearchRequest::encodeKey(key); };
    // The setting's name comes from the class that also encodes and decodes the key, so it is not
    // spelled out a second time here.
    retailerForm->addRow(tr("Secret key:"),
                         secretField(SignedAwsSearchRequest::secretKeySetting(), compressed,
                                     secretNote));
    retailerForm->addRow(secretNote);
    retailerForm->addRow(tr("Associate tag:"),
                         settingField(QStringLiteral("productSearchAssociateTag"), _defaults));
    retailerForm->addRow(tr("Address:"), settingField(QStringLiteral("productSearchUrl"), _defaults));
    retailerForm->addRow(hintLabel(tr("The key identifier, secret key and associate tag come "
                                      "with an account of the retailer's product search.")));

    return makePane({group, discogs, makeLastFmGroup(tr("Last.fm")), retailer});
}
