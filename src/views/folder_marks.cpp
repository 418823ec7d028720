/*
 * Works out a folder's mark from its record alone, then turns that mark into the text drawn after
 * the name and its tooltip, keeping no state between calls.
 */
#include "views/folder_marks.h"

FolderMark folderMarkOf(const FolderNode& folder) {
    // The kind is settled first, so a link or a mount keeps its own mark even when walking or
    // unreadable is set.
    switch (folder.kind) {
    case FolderKind::Link:
        return FolderMark::Link;
    case FolderKind::OtherFileSystem:
        return FolderMark::OtherFileSystem;
    case FolderKind::Folder:
        break;
    }
    if (folder.walking) {
        return FolderMark::Scanning;
    }
    if (!folder.unreadable) {
        return FolderMark::None;
    }
    // With unreadable set, no children and a fileCount of 3 this gives ReadInPart.
    return folder.children.empty() && folder.fileCount == 0 ? FolderMark::Unreadable : FolderMark::ReadInPart;
}

FolderMarkWords markWords(FolderMark mark) {
    switch (mark) {
    case FolderMark::Link:
        return folderLinkWords();
    case FolderMark::OtherFileSystem:
        return otherFileSystemWords();
    case FolderMark::Unreadable:
        return {"(unreadable)", "This folder could not be read: it counts 0 B"};
    case FolderMark::ReadInPart:
        return {"(read in part)", "Part of this folder could not be read; its size leaves that part out"};
    case FolderMark::Scanning:
        return {"(scanning)", "The scan has not finished this folder yet: its size grows until it does"};
    case FolderMark::None:
        break;
    }
    // Never null: roomFor dereferences the mark to test its first character.
    return {"", ""};
}
