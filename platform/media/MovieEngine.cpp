#include "MovieEngine.h"

#include "MediaLogging.h"

#include <QCoreApplication>
#include <QLibrary>

#include <dlfcn.h>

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
    // A program that links the module (the tests and benchmarks that play) has its entry.
    auto entry
        = reinterpret_cast<ZVMovieEngineEntry>(::dlsym(RTLD_DEFAULT, kZVMovieEngineEntryName));
    if (!entry) {
        QLibrary library(modulePath);
        // Every symbol is bound now: a module that does not fit fails here, not while playing.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library.load()) {
            entry = reinterpret_cast<ZVMovieEngineEntry>(library.resolve(kZVMovieEngineEntryName));
            if (!entry)
                library.unload();
        }
        if (!entry)
            _problem = library.errorString();
    }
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
