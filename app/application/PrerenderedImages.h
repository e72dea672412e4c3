#pragma once

// The images drawn by the build, linked into the program (prerendered.cmake).
extern "C" {
extern const unsigned char zvPrerenderedImages[];
extern const unsigned char zvPrerenderedImagesEnd[];
}
