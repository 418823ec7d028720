#pragma once

#include <string>
#include <string_view>
#include <vector>

// The window program's command line. It opens the window whatever else it
// is given, except for the two questions below, answered on the terminal.

inline constexpr std::string_view windowCommandUsage =
    "usage: quarvel [--help] [--version]\n"
    "Opens Quarvel's window: a disk-space analyser and clean-up utility that scans the\n"
    "system drive and shows where the space goes.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

struct WindowOptions {
    bool help = false;
    bool version = false;
};

// `arguments` without the program's name.
WindowOptions parseWindowArguments(const std::vector<std::string>& arguments);
