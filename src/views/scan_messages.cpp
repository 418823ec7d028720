/*
 * Chooses the line a disk view shows from the scan's state and its results. An empty result means
 * there is nothing to say; from the hint functions it tells the view to draw its content, so a
 * null root never gets one.
 */
#include "views/scan_messages.h"

std::string_view folderTreeHint(bool scanning, const FolderNode* root) {
    if (root == nullptr) {
        return scanning ? scanningViewText : foldersBeforeScanText;
    }
    return {};
}

std::string_view folderTreeNote(const FolderNode& root) {
    if (root.walking) {
        return sizesSoFarText;
    }
    return root.totalSize == 0 ? nothingTakesSpaceText : std::string_view{};
}

std::string_view folderMapHint(bool scanning, const FolderNode* root) {
    if (root == nullptr) {
        return scanning ? scanningViewText : mapBeforeScanText;
    }
    if (root->totalSize == 0) {
        // While the tree is still being walked, no bytes may only mean none found so far.
        return root->walking ? scanningViewText : nothingTakesSpaceText;
    }
    return {};
}

std::string_view largeFilesHint(bool scanning, const ScanResults& results, SizeKind sizes) {
    if (scanning) {
        return scanningViewText;
    }
    if (!results.largeFilesBy(sizes).empty()) {
        return {};
    }
    return results.root ? noLargeFilesText : largeFilesBeforeScanText;
}

std::string_view partialResultsNote(bool scanning, const ScanResults& results) {
    return !scanning && results.stopped ? partialResultsText : std::string_view{};
}
