#pragma once

namespace quorvane {

// Starts wxWidgets and GTK for the window. Nothing here draws with OpenGL, yet the toolkit
// loads the system's OpenGL driver to pick its visuals, which with a software renderer doubles
// the program's memory: it is spared that while it starts. Programs started later (a browser,
// the web view's own processes) see the environment as the user left it.
bool StartToolkit(int& argc, char** argv);

}  // namespace quorvane
