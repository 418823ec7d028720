#pragma once

#include "scan/scan_state.h"

#include <string_view>

// The lines the disk views show in place of results they have none of, and
// the mark on results a stop cut short: which line each state gets. Pure.

inline constexpr std::string_view scanningViewText = "Scanning\xE2\x80\xA6";
inline constexpr std::string_view nothingTakesSpaceText = "Nothing here takes space";
inline constexpr std::string_view sizesSoFarText =
    "Scanning\xE2\x80\xA6 sizes so far; folders not finished yet say (scanning)";
inline constexpr std::string_view partialResultsText = "Stopped: partial results";
inline constexpr std::string_view foldersBeforeScanText = "Start a scan from the Overview tab first.";
inline constexpr std::string_view mapBeforeScanText = "Run a scan to see the folder map.";
inline constexpr std::string_view largeFilesBeforeScanText =
    "Run a scan first (files 50 MB+ will be listed here).";
inline constexpr std::string_view noLargeFilesText = "No files of 50 MB or more were found.";

// The Folders tab's line in place of the tree, or nothing when the tree is
// drawn: a published tree, whole or as a running scan has it so far.
std::string_view folderTreeHint(bool scanning, const FolderNode* root);

// The line above a drawn tree: for a tree a running scan is still walking,
// that its sizes are those found so far; for one that has no bytes in it,
// whose folders and empty files are still worth seeing, that nothing takes
// space; nothing for a finished tree with bytes.
std::string_view folderTreeNote(const FolderNode& root);

// The Overview's line in place of the folder map, or nothing when the map
// is drawn: a tree with bytes in it, whole or so far.
std::string_view folderMapHint(bool scanning, const FolderNode* root);

// The Large Files tab's line in place of the table, or nothing when the
// table is drawn: no scan running, and large files found by the figure
// `sizes`. A finished scan always leaves a tree, even one that found no file.
std::string_view largeFilesHint(bool scanning, const ScanResults& results,
                                SizeKind sizes = SizeKind::Apparent);

// The line that marks the results as what a stopped scan gathered, or
// nothing: for whole results, and from the moment the next scan starts.
std::string_view partialResultsNote(bool scanning, const ScanResults& results);
