#pragma once

#include <cstdint>
#include <string>

// A byte count as short text in units of 1024 ("1.50 GB", "1.5 MB", "2 KB",
// "12 B"). The unit is chosen from the exact count before rounding, so
// 1048575 bytes reads "1024 KB". Pure; any thread may call it.
std::string formatSize(std::uint64_t bytes);
