#pragma once

#include <functional>
#include <optional>
#include <string>

// Hand-offs of a path to the desktop's file manager. UI thread; they return
// at once and never wait for the file manager.

// Called when a hand-off could not reach a file manager, possibly later and
// on another thread (whether a helper program managed is known only when it
// ends). Never called for a hand-off that reached one.
using HandOffFailed = std::function<void()>;

// Opens the folder at `path` in the file manager.
void openFolderInExplorer(const std::string& path, const HandOffFailed& failed = {});

// Shows the file at `path` selected in its folder.
void selectFileInExplorer(const std::string& path, const HandOffFailed& failed = {});

// What the desktop's folder chooser gave.
struct FolderChoice {
    std::optional<std::string> folder; // nothing when the user cancelled
    bool unavailable = false;          // no chooser could be shown
};
using FolderChosen = std::function<void(const FolderChoice&)>;

// Shows the desktop's own folder chooser and returns at once; `chosen` is
// called once, on another thread, when the chooser closes.
void chooseFolder(const FolderChosen& chosen);
