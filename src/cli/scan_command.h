#pragma once

#include "common/argument_scanner.h"
#include "scan/scan_state.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The quarvel-scan command: scans one folder tree with a ScanState and prints
// what it published, as a report for people or as JSON.

inline constexpr std::string_view scanCommandUsage =
    "usage: quarvel-scan [--json] [--on-disk] [--depth N] [--threads N] [PATH]\n"
    "       quarvel-scan --help | --version\n"
    "Scans the folder tree at PATH (default: the system drive) and prints where the space goes.\n"
    "  --json     print one JSON document instead of the report\n"
    "  --on-disk  sizes in the report are what the files take up on the disk\n"
    "             (the JSON always has both)\n"
    "  --depth N  show the folder tree N levels below PATH (default 1; -1 for all)\n"
    "  --threads N  list folders on N threads (default: from one per hardware thread,\n"
    "             more while they make the scan faster; 1 walks sequentially)\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// An empty path means the system drive.
struct ScanCommandOptions : CommandArguments {
    bool json = false;
    SizeKind sizes = SizeKind::Apparent; // the figure the readable report shows and sorts by
    int depth = 1;                       // levels of the tree shown below the root; -1 for all
    unsigned threads = 0;                // 0: the scan's default
};

// `arguments` without the program's name.
ScanCommandOptions parseScanCommandArguments(const std::vector<std::string>& arguments);

// The published results of a finished scan, with its status and counters.
struct ScanSnapshot {
    std::string rootPath;
    std::string status;
    std::uint64_t filesScanned = 0;
    std::uint64_t bytesScanned = 0;
    std::map<CategoryId, CategoryStats> categories;
    std::vector<LargeFileEntry> largeFiles;
    std::vector<LargeFileEntry> largeFilesOnDisk;
    std::shared_ptr<const FolderNode> root; // none when no scan could run
    std::uint64_t unreadableFolders = 0;
};

ScanSnapshot takeSnapshot(const ScanState& state, const std::string& rootPath);

// The readable report: root, status, totals, a line for the folders that
// could not be read (when there are any), the five categories, the tree
// `depth` levels deep (largest first, with each folder's share of the root)
// and the large files, each size the figure `sizes`. Names and paths go
// through printable().
std::string scanReportText(const ScanSnapshot& snapshot, int depth, SizeKind sizes = SizeKind::Apparent);

// One JSON document with the same content. In the readable texts, bytes that
// are not valid UTF-8 become U+FFFD; wherever that happens to a name or a
// path, a "nameBytes", "pathBytes" or "rootBytes" beside it holds its exact
// bytes in hexadecimal, two lower-case digits a byte.
std::string scanReportJson(const ScanSnapshot& snapshot, int depth);

// The progress line shown while scanning, at most `columns` - 1 characters
// wide; `usedBytes` is the used space of the scanned drive, 0 when unknown.
std::string progressLine(std::uint64_t files, std::uint64_t bytes, std::uint64_t usedBytes,
                         std::string_view currentPath, int columns);
