#pragma once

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
