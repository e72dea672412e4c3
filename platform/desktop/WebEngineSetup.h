#pragma once

#include <QByteArrayView>

namespace zv {

// When the OpenGL context that web views share with the widgets is made.
enum class WebEngineContext {
    // Before the application object, by Qt itself (every view made at any time finds it).
    AtStart,
    // By prepareWebEngineForFirstView(), when the first view is about to be made: a program
    // that may show no web view at all does not load a GL driver, its threads and its memory
    // at start.
    OnFirstView,
};

// Prepares the process for hosted web views. Must run before the QApplication exists. The
// renderer's sandbox cannot run for the root user (containers, CI), so it is turned off then
// and only then.
void prepareWebEngineBeforeApplication(WebEngineContext context = WebEngineContext::AtStart);

// Makes the shared OpenGL context, as the web engine itself would, unless one exists, and has
// web views draw in software where that context has no GPU behind it. Runs on the GUI thread
// once the QApplication exists, before the first web view is made.
void prepareWebEngineForFirstView();

// Whether web views must draw in software with a context of this renderer (GL_RENDERER; empty
// when no context could be made current): their compositor fails without a GPU.
bool webViewsNeedSoftwareDrawing(QByteArrayView renderer);

} // namespace zv
