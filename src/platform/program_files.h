#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Which files the system runs or installs as programs, beyond the extensions
// that are programs everywhere: the shared libraries, packages and
// executables of its own. A file with an execute bit (FolderEntry::
// executable) and no extension is a program wherever the walk can tell.
struct ProgramFileRules {
    // Lower-cased, the leading dot included, none longer than
    // longestProgramExtension.
    std::span<const std::string_view> extensions;
    // Shared objects named with their version after ".so" ("libc.so.6",
    // "libfoo.so.6.0.1").
    bool versionedSharedObjects = false;
};

inline constexpr std::size_t longestProgramExtension = 12;

// The rules of the system the program runs on. Any thread; the same every call.
ProgramFileRules programFileRules();
