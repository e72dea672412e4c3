#pragma once

// The artist of the Info benchmarks: a biography of 20 paragraphs with artist and label links,
// 50 coming events and 10 similar artists; and the wait for a web view's page to load.

#include "LFMArtist.h"
#include "LFMEvent.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

struct ArtistInfoFixture
{
    LFMArtistPtr artist;
    LFMEventList events;
    LFMArtistList similar;
};

inline ArtistInfoFixture makeArtistInfoFixture()
{
    ArtistInfoFixture fixture;
    QString bio;
    for (int i = 0; i < 20; ++i)
        bio += QStringLiteral("Paragraph %1 with <a href=\"artist://Other+%1\">Other %1</a> and "
                              "<b>bold</b> text on <a href=\"label://Label+%1\">Label %1</a>.\n")
                   .arg(i);
    fixture.artist = std::make_shared<LFMArtist>(
        QVariantMap{{"name", "Bench Artist"}, {"mbid", "m"}, {"url", "https://x/music/Bench"}},
        QStringLiteral("https://x"));
    fixture.artist->setBio(LFMArtist::rewrittenBio(bio, QStringLiteral("https://x")));
    for (int i = 0; i < 50; ++i)
        fixture.events.append(std::make_shared<LFMEvent>(QVariantMap{
            {"title", QStringLiteral("Event %1").arg(i)},
            {"url", QStringLiteral("https://x/event/%1").arg(i)},
            {"startDate", "Sat, 16 Jan 2027 21:00:00"},
            {"venue",
             QVariantMap{{"location", QVariantMap{{"city", "Berlin"}, {"country", "Germany"}}}}}}));
    for (int i = 0; i < 10; ++i) {
        auto one = std::make_shared<LFMArtist>();
        one->setName(QStringLiteral("Similar %1").arg(i));
        fixture.similar.append(one);
    }
    return fixture;
}

// Runs load(view) and waits (a minute at most) for the view's page to load; false when it
// did not.
template<class Load>
bool loadAndWait(QWebEngineView *view, Load load)
{
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    load(view);
    loop.exec();
    return loaded;
}
