#pragma once

#include "common/argument_scanner.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The window program's command line: at most one folder to scan instead of
// the system drive, or one of two questions answered on the terminal.

inline constexpr std::string_view windowCommandUsage =
    "usage: quarvel [PATH]\n"
    "       quarvel --help | --version\n"
    "Opens Quarvel's window: a disk-space analyser and clean-up utility that scans PATH\n"
    "(default: the system drive) and shows where the space goes.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// No options of its own; an empty path means the system drive.
using WindowOptions = CommandArguments;

// `arguments` without the program's name.
WindowOptions parseWindowArguments(const std::vector<std::string>& arguments);

// The folder the window's scan button scans, and what to tell the user
// about the choice.
struct ScanRootChoice {
    std::string path;
    std::string notice; // why the requested folder is not the one scanned; empty when it is
};

// Answers like folderListingError: the reason a folder cannot be listed, or nothing.
using ListingCheck = std::function<std::optional<std::string>(const std::string& path)>;

// The requested folder, made absolute, when it can be listed; the system
// drive when none was requested or it cannot be listed.
ScanRootChoice chooseScanRoot(const std::string& requested, const ListingCheck& listingError);
ScanRootChoice chooseScanRoot(const std::string& requested);
