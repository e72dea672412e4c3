#pragma once

#include "ZVAudioFileMetadata.h"

#include <QWidget>

class QLabel;

// One line under the cover flow: "Track: ", "Album: " and "Artist: " (bold) with the selected
// record's values (trimmed; the tool tip holds the value as it stands), white, 11 points,
// each at most a third of the width less 20, 5 points apart, centred when the row fits.
class ZVMetadataDetailsView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVMetadataDetailsView(QWidget *parent = nullptr);

    ZVAudioFileMetadataPtr metadata() const { return _metadata; }
    void setMetadata(const ZVAudioFileMetadataPtr &metadata);

    QLabel *trackLabel() const { return _track; }
    QLabel *albumLabel() const { return _album; }
    QLabel *artistLabel() const { return _artist; }

Q_SIGNALS:
    void metadataChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutLabels();

    ZVAudioFileMetadataPtr _metadata;
    QLabel *_track;
    QLabel *_album;
    QLabel *_artist;
};
