#pragma once

#include "platform/shell.h"

#include <functional>
#include <string>

enum class ItemKind { Folder, File };

// The items of the menu a right click opens on a folder or a file shown in
// a disk view, drawn inside the popup the view opened: "Open in File
// Manager" (for a file, its folder with the file selected) and "Copy Path".
// A path that is not UTF-8 cannot be put on the clipboard as it is, so it is
// not copied at all rather than copied as another path. `handOff` gives what
// a hand-off reports a failure to, asked for only when one is made.
void drawItemMenu(const std::string& path, ItemKind kind, const std::function<HandOffFailed()>& handOff);
