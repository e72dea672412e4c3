#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace artworktest {

// The folder of audio fixtures made once per test binary (ffmpeg and mutagen), and a fresh
// copy of one of them for tests that write.
QString fixtureFolder();
QString fixturePath(const QString &name);
QString copyOfFixture(const QString &name, const QString &folder);

// The covers the fixtures carry: a red 40x30 JPEG (the first picture) and a blue 20x20 PNG.
QImage redCover();
QImage blueCover();

// What mutagen and a raw frame/atom walk see in each file, by path (audio_fixtures.py inspect).
QJsonObject inspect(const QStringList &paths);
// What ffprobe sees in each file, by path: "ok", "duration", "frames" (audio frames decoded)
// and "complaints".
QJsonObject probe(const QStringList &paths);

} // namespace artworktest
