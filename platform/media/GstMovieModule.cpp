// The playback engine module's entry: the opener that MovieEngine hands samples to.
#include "GstMovie.h"
#include "MovieEngine.h"

namespace {

std::unique_ptr<zv::Movie> openGstMovieFromModule(const QUrl &url, zv::Error *error)
{
    return zv::GstMovie::open(url, error);
}

} // namespace

extern "C" Q_DECL_EXPORT zv::MovieEngine::Opener zvMovieEngineEntry()
{
    return &openGstMovieFromModule;
}
