#pragma once

#include "Movie.h"

#include "foundation/Error.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace zv {

// Opens samples as movies with the playback engine, which lives in a module of its own
// (libzvgstmovie.so in the library folder beside the executable's) so that start-up never
// loads GStreamer: the shared engine loads it on its first use. Without the module nothing
// plays: every open fails with MediaError::EngineUnavailable, and the reason is logged once.
class MovieEngine
{
public:
    using Opener = std::unique_ptr<Movie> (*)(const QUrl &url, Error *error);

    // The engine of the module at modulePath(), loaded on the first call. Main thread only.
    static MovieEngine &shared();
    // Where shared() looks for the module: the library folder beside the executable's.
    static QString modulePath();

    // Takes the engine a program links in already, or else loads the module at the path;
    // when neither works, the engine is unavailable and says why in the log.
    explicit MovieEngine(const QString &modulePath);

    bool isAvailable() const { return _opener != nullptr; }
    // Why the engine is unavailable; empty while it is available.
    QString problem() const { return _problem; }

    // A movie of the sample; null with the error filled in when it cannot be opened.
    std::unique_ptr<Movie> open(const QUrl &url, Error *error) const;

private:
    Opener _opener = nullptr;
    QString _problem;
};

} // namespace zv

// The symbol the module exports: its opener.
extern "C" {
using ZVMovieEngineEntry = zv::MovieEngine::Opener (*)();
}
inline constexpr char kZVMovieEngineEntryName[] = "zvMovieEngineEntry";
