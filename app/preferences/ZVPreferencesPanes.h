#pragma once

// What the preferences panes share: the settings keys more than one of them reads and the
// widgets every pane is built of. Private to the preferences window's files.

#include "foundation/UserDefaults.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace preferencepanes {

inline constexpr QLatin1StringView kUsernameKey{"trackmoorUsername"};
inline constexpr QLatin1StringView kSavePasswordKey{"saveTrackmoorPassword"};
inline constexpr QLatin1StringView kDownloadLocationKey{"downloadLocation"};
inline constexpr QLatin1StringView kTemplateImagesKey{"artworkTaggingTemplateImages"};
inline constexpr QLatin1StringView kTemplateKey{"artworkTaggingTemplate"};
inline constexpr QLatin1StringView kHighlightColourKey{"ofInterestHighlightColour"};
inline constexpr int kFailedLoginCode = 3001;
inline constexpr int kPaneWidth = 560;

// A pane: a fixed-size page of groups.
QWidget *makePane(const QList<QWidget *> &groups);
QCheckBox *checkBox(const QString &title, const QString &key, zv::UserDefaults &defaults,
                    bool inverted = false);
QComboBox *tagPopup(const QList<QPair<QString, int>> &items, const QString &key,
                    zv::UserDefaults &defaults);
// A text setting: the field shows it and stores what is typed when editing ends.
QLineEdit *settingField(const QString &key, zv::UserDefaults &defaults,
                        const QString &placeholder = {});
// A line of small text under a group's fields: how to get a key, or what went wrong.
QLabel *hintLabel(const QString &text = {});
// The image at twice side on its longer edge, for sharp drawing at side.
QImage scaledToFit(const QImage &image, int side);

} // namespace preferencepanes
