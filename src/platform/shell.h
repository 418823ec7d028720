#pragma once

#include <string>

// Hand-offs of a path to the desktop's file manager. UI thread; they return
// at once, never wait for the file manager, and report nothing: a failure
// shows nothing.

// Opens the folder at `path` in the file manager.
void openFolderInExplorer(const std::string& path);

// Shows the file at `path` selected in its folder.
void selectFileInExplorer(const std::string& path);
