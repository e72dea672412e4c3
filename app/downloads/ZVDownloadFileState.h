#pragma once

// What is known of a Downloaded row's file on this computer.
enum class ZVDownloadFileState {
    Unknown,    // not checked yet
    Whole,      // there, as long as the store announced
    NotHere,    // never downloaded on this computer (no path known)
    Missing,    // its path holds no file any more
    Incomplete, // shorter than the store announced
};
