#pragma once

class AppController;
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

// The launch that the program and its start-up probe share: the main window is built, the
// store's configuration and genres are asked for on a worker while it is shown and drawn
// (the controller takes the answers when it first becomes key), and the window is launched;
// without those requests the HTTP library is opened on a worker beside the first paint.
// Asking sooner would open the HTTP library, which holds the dynamic loader for several
// milliseconds, while the window's building starts threads, which need it. False when the
// user declined the licence.
bool zvBuildAndLaunch(AppController &controller);
