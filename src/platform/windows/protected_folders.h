#pragma once

#include "platform/junk_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

// The protected places as the junk cleaner and the removal of an item judge
// a folder against them, from a handle to it.

// The extended path as the user reads it: a drive's path without the
// prefix, a share's as \\server\share.
std::string shownPath(std::wstring_view extended);

// The path by which the system reaches what `handle` has open, with every
// link resolved, in extended form: by drive letter, or by the volume's name
// for a volume that has none.
std::optional<std::wstring> finalPathOf(HANDLE handle);

// The refusal of the folder `handle` has open, reached by `path` and whose
// final path is `finalPath`, judged on the places as they are now for what
// is at stake. A folder that cannot be placed on its volume is judged with
// no identity, which refuses it.
std::optional<Refusal> judgeOpenFolder(HANDLE handle, const std::optional<std::wstring>& finalPath,
                                       const ProtectedPlaces& places, const std::string& path,
                                       AtStake atStake);
