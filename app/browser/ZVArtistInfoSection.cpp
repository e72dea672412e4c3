#include "ZVArtistInfoSection.h"

ZVArtistInfoSection::~ZVArtistInfoSection() = default;
