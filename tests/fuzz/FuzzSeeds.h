#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes seeds/<target>/seed-<n> below root; false when a file cannot be written.
bool writeSeeds(const QString &root, const char *target, const QList<QByteArray> &seeds);

// The seeds of the application's readers (Last.fm, the artwork services, covers, links,
// crate files, naming, newsletters), made by our own writers from the store answers given.
bool writeApplicationSeeds(const QString &root, const QList<QByteArray> &storeAnswers);

// The seeds of the readers of the program's own files and settings (play history, playlist,
// archived defaults values, download journal), of launch arguments and of pictures.
bool writeLocalFileSeeds(const QString &root);
