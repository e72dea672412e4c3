/*
 * Stands in for the artist information component until its view first appears. Before that it
 * keeps just the latest artist; from then on setArtist, clear, cancel and makeActive also reach
 * the component, whose view sits inside the placeholder's own.
 */
#include "ZVArtistInfoSection.h"

#include "ZVArtistInfoController.h"

#include "FlushLayout.h"
#include "ZVView.h"

#include <QPointer>
#include <QVBoxLayout>

ZVArtistInfoSection::~ZVArtistInfoSection() = default;

namespace {

// Holds the artist until the section first comes on screen, then makes the information
// component inside its view and hands everything on to it.
class DeferredArtistInfoSection final : public ZVArtistInfoSection
{
public:
    explicit DeferredArtistInfoSection(QObject *parent)
        : ZVArtistInfoSection(parent)
    {
        auto *view = new ZVView;
        zv::flushColumn(view);
        setView(view);
    }

    LFMArtistPtr artist() const override { return _artist; }

    void setArtist(const LFMArtistPtr &artist) override
    {
        // Kept even when the component exists, because artist() answers from this copy.
        _artist = artist;
        if (_section)
            _section->setArtist(artist);
    }

    void clear() override
    {
        _artist.reset();
        if (_section)
            _section->clear();
    }

    void cancel() override
    {
        if (_section)
            _section->cancel();
    }

    void makeActive() override
    {
        if (_section)
            _section->makeActive();
    }

protected:
    void viewDidAppear() override
    {
        ZVArtistInfoSection::viewDidAppear();
        // _section is a QPointer and turns null if the component is deleted, so _madeOnce is what
        // prevents a second one from being built on a later appearance.
        if (_section || _madeOnce)
            return;
        _madeOnce = true;
        _section = new ZVArtistInfoController(this);
        _section->setDelegate(delegate());
        // After clear() there is no artist, and the component starts empty.
        if (_artist)
            _section->setArtist(_artist);
        view()->layout()->addWidget(_section->view());
    }

private:
    LFMArtistPtr _artist;
    QPointer<ZVArtistInfoSection> _section;
    bool _madeOnce = false;
};

} // namespace

ZVArtistInfoSection *ZVArtistInfoSection::create(QObject *parent)
{
    return new DeferredArtistInfoSection(parent);
}
