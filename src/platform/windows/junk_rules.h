#pragma once

#include "platform/junk_files.h"

#include <string>
#include <vector>

// The Windows junk cleaner's decisions that rest on the environment alone.

// The folders that no junk location may ever empty, whatever the environment
// says: the system drive's root, the Windows folder, the folder of the users'
// profiles, the user's own profile and the top-level program folders, both
// at their usual places and where the environment puts them.
std::vector<std::string> protectedFolderPaths(const EnvironmentLookup& getEnvironment);

// A drive and its root ("C:\\", "C:/") or a network share ("\\\\server\\share"):
// the only values of a location's variable taken. A relative value, or a
// drive without its root ("C:Temp"), would name a folder that depends on
// where the program happened to be started.
bool isAbsolutePath(const char* value);
