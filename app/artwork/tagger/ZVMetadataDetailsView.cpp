#include "ZVMetadataDetailsView.h"

#include <QLabel>

namespace {

QLabel *makeLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

// The prefix in bold and the value, both escaped: tag values are plain text.
QString labelText(const QString &prefix, const QString &value)
{
    return QStringLiteral("<b>%1</b>%2")
        .arg(prefix.toHtmlEscaped(), value.trimmed().toHtmlEscaped());
}

// A tool tip that shows the value as typed. Qt takes a tool tip for markup only when it looks
// like markup, so a plain value stays as it is (an escaped one would show "&amp;"), and one
// that looks like markup is escaped inside a paragraph that keeps its spaces.
QString plainToolTip(const QString &value)
{
    if (!Qt::mightBeRichText(value))
        return value;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(value.toHtmlEscaped());
}

} // namespace

ZVMetadataDetailsView::ZVMetadataDetailsView(QWidget *parent)
    : QWidget(parent)
    , _track(makeLabel(this))
    , _album(makeLabel(this))
    , _artist(makeLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ZVMetadataDetailsView::setMetadata(const ZVAudioFileMetadataPtr &metadata)
{
    _metadata = metadata;
    if (!metadata) {
        for (QLabel *label : {_track, _album, _artist}) {
            label->clear();
            label->setToolTip({});
        }
    } else {
        const std::pair<QLabel *, std::pair<QString, QString>> rows[] = {
            {_track, {tr("Track: "), metadata->trackTitle()}},
            {_album, {tr("Album: "), metadata->albumTitle()}},
            {_artist, {tr("Artist: "), metadata->albumArtist()}},
        };
        for (const auto &[label, texts] : rows) {
            label->setText(labelText(texts.first, texts.second));
            label->setToolTip(plainToolTip(texts.second));
        }
    }
    layoutLabels();
    Q_EMIT metadataChanged();
}

void ZVMetadataDetailsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLabels();
}

void ZVMetadataDetailsView::layoutLabels()
{
    const int limit = std::max(0, (width() - 20) / 3);
    int total = 0;
    for (QLabel *label : {_track, _album, _artist}) {
        label->adjustSize();
        label->resize(std::min(label->width(), limit), height());
        total += label->width();
    }
    total += 2 * 5;
    int x = total <= width() ? (width() - total) / 2 : 0;
    for (QLabel *label : {_track, _album, _artist}) {
        int w = label->width();
        if (label == _artist)
            w = std::max(0, std::min(w, width() - x));
        label->setGeometry(x, 0, w, height());
        x += w + 5;
    }
}
