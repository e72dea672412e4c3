#include "Movie.h"

namespace zv {

Movie::Movie(QObject *parent)
    : QObject(parent)
{}

} // namespace zv
