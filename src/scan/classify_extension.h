#pragma once

#include "platform/program_files.h"
#include "scan/scan_records.h"

#include <cstddef>
#include <string_view>

// The category of a file by its extension: the lower-cased extension with its
// leading dot (".exe"), or empty. The comparison is exact and case-sensitive;
// the caller lower-cases. Anything not in the list is Other. Pure; any thread
// may call it.
CategoryId classifyExtension(std::string_view extension);

// The length of the longest extension in the list, dot included: a longer
// one is Other whatever its case.
inline constexpr std::size_t longestClassifiedExtension = 6;

// The category of a regular file by its name, its extension in any case:
// classifyExtension's, else Application for one of the system's program
// extensions, a versioned shared object where the system has them, or an
// `executable` file with no extension (no dot in its name after the first
// character). Allocates nothing; any thread may call it.
CategoryId classifyFile(std::string_view name, bool executable, const ProgramFileRules& programs);
