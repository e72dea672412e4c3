#pragma once

// The folder levels of the simple download folder structure: the numbers stored in the
// setting "downloadFolderStructure", each level one folder below the one before it.
enum class ZVDownloadFolderLevel {
    Label = 0,        // the track's label
    ReleaseName = 1,  // the track's release
    Artists = 2,      // the track's artists (else its remixers)
    ReleaseDate = 3,  // the release date, short style
    DownloadDate = 4, // today, short style
};

// How many levels there are: a stored number from 0 up to this, exclusive, names one.
inline constexpr int kDownloadFolderLevelCount = 5;
