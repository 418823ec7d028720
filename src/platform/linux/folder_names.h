#pragma once

#include <string>
#include <vector>

struct FolderNames {
    std::vector<std::string> names;
    bool complete = false; // false when the listing failed part way or could not start
};

// The names in the folder open as `fd`, other than "." and "..", read in full
// so that nothing done to the entries afterwards can disturb the listing.
// `fd` stays open and its own position untouched.
FolderNames readFolderNames(int fd);
