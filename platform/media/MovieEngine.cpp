/*
 * Loads the playback engine's module and passes requests for movies on to the opener it supplies.
 * The constructor does all the loading and keeps either the opener or the reason for its absence;
 * open() then only reads these two.
 */
#include "MovieEngine.h"

#include "MediaLogging.h"

#include "foundation/ModuleEntry.h"

#include <QCoreApplication>

namespace zv {

MovieEngine &MovieEngine::shared()
{
    static MovieEngine *const engine = new MovieEngine(modulePath()); // lives for the process
    return *engine;
}

QString MovieEngine::modulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libzvgstmovie.so");
}

MovieEngine::MovieEngine(const QString &modulePath)
{
    // Two steps can fail: finding the entry function, and the entry returning an opener. The
    // second leaves no text of its own, so one is supplied below; problem() is thus never empty
    // while the engine is unavailable.
    auto entry = reinterpret_cast<ZVMovieEngineEntry>(
        resolveModuleEntry(modulePath, kZVMovieEngineEntryName, &_problem));
    if (entry)
        _opener = entry();
    if (!_opener) {
        if (_problem.isEmpty())
            _problem = QStringLiteral("the module at %1 has no engine").arg(modulePath);
        qCCritical(lcMedia).noquote()
            << QStringLiteral("The playback engine is unavailable: %1").arg(_problem);
    }
}

std::unique_ptr<Movie> MovieEngine::open(const QUrl &url, Error *error) const
{
    if (!_opener) {
        if (error)
            *error = Error::withDescription(
                kMediaErrorDomain, MediaError::EngineUnavailable,
                QStringLiteral("the playback engine is unavailable: %1").arg(_problem));
        return nullptr;
    }
    return _opener(url, error);
}

} // namespace zv
