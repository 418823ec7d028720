#pragma once

#include "platform/wording.h"
#include "scan/scan_records.h"

// The mark a folder of the tree carries after its name when its size is not
// the whole of what lies there, and the tooltip that says why.

enum class FolderMark {
    None,
    Link,            // a link to a folder, not followed: 0 B
    OtherFileSystem, // another file system mounted there, not scanned: 0 B
    Unreadable,      // nothing of it could be read: 0 B
    ReadInPart,      // part of it could not be read, and is left out of its size
    Scanning,        // a running scan has not finished it: its size is what was found so far
};

// A folder that could not be read is Unreadable when nothing at all was
// found in it (no subfolder, no file), ReadInPart otherwise; a folder a
// running scan is still walking is Scanning, whatever else it may turn out
// to be.
FolderMark folderMarkOf(const FolderNode& folder);

// The words of a mark: what is drawn after the name and what the tooltip
// says; both empty for None.
FolderMarkWords markWords(FolderMark mark);
