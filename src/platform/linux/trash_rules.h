#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The decisions of the Linux trash, taken from facts gathered beforehand, so
// that they can be tried with whatever the file systems might answer. The
// layout is the desktop's own (freedesktop.org): the file managers list and
// restore what is put there.

// `path`'s bytes with every byte but the unreserved characters of URLs and
// '/' written as %XX, whatever the bytes are (a name need not be UTF-8).
std::string percentEncodedPath(std::string_view path);

// The text of the .trashinfo file of an entry that was at `originalPath`
// (as the trash records it: absolute, or relative to the trash's top
// folder), deleted at `deletedLocal`, a local time.
std::string trashInfoText(std::string_view originalPath, const std::tm& deletedLocal);

// The name the `attempt`th try (from 1) gives an entry named `name` in the
// trash: the name itself, then "name.2", "name.3"... Shortened, at a
// character's boundary where it is UTF-8, so that the name with ".trashinfo"
// after it is still a name the file system takes.
std::string trashEntryName(std::string_view name, unsigned attempt);

// What one trash folder on the item's file system is to this user.
enum class TrashFolderState {
    Usable,   // there and fit to be used
    Missing,  // not there, and it can be made
    Unusable, // not fit (a link, not a folder, someone else's) or cannot be made
};

// What is known of the item's file system and its trash folders.
struct TrashFacts {
    bool readOnly = false;
    bool onHomeTrashFileSystem = false; // the home trash lies on the item's mount
    std::string homeTrash;              // $XDG_DATA_HOME/Trash
    std::string topFolder;              // where the item's file system is mounted
    // $topFolder/.Trash is a real folder (not a link) with the sticky bit,
    // as a folder every user may trash into must be.
    bool sharedTrashSafe = false;
    TrashFolderState sharedUserFolder = TrashFolderState::Unusable; // $topFolder/.Trash/$uid
    TrashFolderState ownTrash = TrashFolderState::Unusable;         // $topFolder/.Trash-$uid
    unsigned uid = 0;
};

enum class TrashKind {
    None,
    Home,      // the home trash, paths recorded whole
    SharedTop, // $top/.Trash/$uid, paths recorded from the top folder
    OwnTop,    // $top/.Trash-$uid, paths recorded from the top folder
};

struct TrashChoice {
    TrashKind kind = TrashKind::None;
    std::string folder; // the trash folder, which holds files/ and info/
    std::string why;    // for None
};

// The home trash for an item on its file system; else the top folder's
// shared trash when it is safe, then the user's own trash there.
TrashChoice chooseTrash(const TrashFacts& facts);

// The original path as the chosen trash records it: whole for the home
// trash, from the top folder for a top folder's trash.
std::string recordedPath(const std::string& itemPath, TrashKind kind, const std::string& topFolder);
