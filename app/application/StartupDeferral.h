#pragma once

class QLineEdit;

// Work of the start-up that nothing on the first screen needs, done when it is first needed.

// Gives the field its clear button at the first key typed into it or the first text it holds:
// the button shows only over text, and making it loads the desktop's icon theme, which nothing
// else of the first window needs.
void zvEnableClearButtonOnFirstUse(QLineEdit *field);

// Opens the HTTP library on a worker, so that the first request finds it loaded instead of
// loading it on the way to the store.
void zvPreloadHttpLibrary();

// Loads the image-format plugins on a worker, as the first image read from a file does (the
// menu bar's overflow button reads its icon while the window is built): that read then finds
// them loaded.
void zvPreloadImageFormats();

// Reads the font configuration and the font caches on a worker while the application starts,
// so that the first text measured finds them read.
void zvPreloadFontConfiguration();
