#pragma once

#include <array>
#include <string>

// The words the user reads where the platforms differ: what the junk
// locations are, where a path is handed to and what the memory trim really
// does. Each platform names what its own implementation does.

// The names of the four junk locations, in the order of JunkFolderPaths.
std::array<const char*, 4> junkLocationNames();

// The label of the category of programs, which names the files each system
// runs or installs as programs.
const char* applicationsCategoryLabel();

// The label of the button that opens a folder in the file manager.
const char* openInFileManagerText();

// The first line of the tooltip of a path that a double-click shows in the
// file manager; the path follows on the next line.
const char* showInFileManagerHint();

// What the window says after a hand-off reached no file manager: a short
// line, and what to do about it for its tooltip.
const char* handOffFailureText();
const char* handOffFailureHint();

// The menu item that moves an item to the platform's trash, and the title of
// its confirmation.
const char* moveToTrashText();
const char* moveToTrashQuestion();

// What the Overview says when the desktop's folder chooser could not be shown.
const char* folderChooserUnavailableText();

// The mark drawn after the name of a folder that the scan does not go into,
// and what its tooltip says of why the folder counts 0 B.
struct FolderMarkWords {
    const char* mark;
    const char* why;
};
FolderMarkWords folderLinkWords();
FolderMarkWords otherFileSystemWords();

// The label of the button that scans the tree at `rootPath`.
std::string scanButtonText(const std::string& rootPath);

// What the Ram tab says of its trim: the explanation, three paragraphs
// separated by a blank line, and the fun fact under it.
const char* memoryTrimExplanation();
const char* memoryTrimFunFact();

// What the confirmation before a trim warns of, for a program that has the
// rights to trim every process (runsPrivileged) or one that has not.
const char* memoryTrimWarning(bool privileged);
