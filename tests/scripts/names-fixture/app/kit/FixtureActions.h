#pragma once

#include "ui/Responder.h"

namespace zv::actions {

// "play:" in a comment is no use of the name.
inline constexpr ActionName play{"play:"};
inline constexpr NotificationName fixtureDidChangeNotification{"fixtureDidChangeNotification"};

} // namespace zv::actions
