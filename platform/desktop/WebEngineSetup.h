#pragma once

namespace zv {

// Prepares the process for hosted web views. Must run before the QApplication exists:
// web views share OpenGL contexts with the widgets, and the renderer's sandbox cannot run
// for the root user (containers, CI), so it is turned off then and only then.
void prepareWebEngineBeforeApplication();

} // namespace zv
