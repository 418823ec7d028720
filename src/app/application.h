#pragma once

#include <string>

struct GLFWwindow;
struct AppState;

// Opens the "Quarvel" window with an OpenGL 3.0 context, 1200x800 at the
// screen's density or as much of that as the screen has room for, and sets
// up Dear ImGui on it, in the program's look and font. Fills `window` and returns true when all is ready; on
// false nothing is left to tear down, and `failure` holds GLFW's description
// of why the window could not be opened.
bool initApplication(GLFWwindow*& window, std::string& failure);
// Releases the GUI back-ends, the GUI context and the window, in that order.
void shutdownApplication(GLFWwindow* window);
// Runs frames until the window is asked to close. Between frames in which
// nothing on screen changes, it waits for events rather than drawing again.
void runFrameLoop(GLFWwindow* window, AppState& app);
