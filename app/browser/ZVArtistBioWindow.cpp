#include "ZVArtistBioWindow.h"

ZVArtistBioWindow::~ZVArtistBioWindow() = default;
