#pragma once

#include "platform/shell.h"
#include "views/item_actions.h"

#include <functional>
#include <string>

// The items of the menu a right click opens on a folder or a file shown in
// a disk view, drawn inside the popup the view opened, in this order: "Open
// in File Manager" (for a file, its folder with the file selected), "Copy
// Path", "Move to Trash", "Delete Permanently…" and, for a folder, "Rescan
// This Folder". A path that is not UTF-8 cannot be put on the clipboard as it
// is, so it is not copied at all rather than copied as another path. The
// removals and the rescan wait while a scan or another of them runs; "Move to
// Trash" says why where the item's file system has no trash. `handOff`
// gives what a hand-off reports a failure to, asked for only when one is made.
void drawItemMenu(const ShownEntry& entry, ItemActions& actions, bool scanning,
                  const std::function<HandOffFailed()>& handOff);

// The Delete key on a selected item: the confirmation of a move to the
// trash, or of a permanent deletion where there is no trash.
void askToRemoveByKey(ItemActions& actions, const ShownEntry& entry, bool scanning);

// The windows of the item actions over everything else: the confirmation,
// the progress of a removal or of a folder scanned again, and how a removal
// ended.
void drawItemActionWindows(ItemActions& actions);
