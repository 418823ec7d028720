#pragma once

#include "platform/junk_files.h"

#include <string>
#include <vector>

// The folders that no junk location may ever empty, whatever the environment
// says: the system drive's root, the Windows folder, the folder of the users'
// profiles, the user's own profile and the top-level program folders, both
// at their usual places and where the environment puts them.
std::vector<std::string> protectedFolderPaths(const EnvironmentLookup& getEnvironment);
