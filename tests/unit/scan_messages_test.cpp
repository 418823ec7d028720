/*
 * Checks which line of text each disk view shows at each stage of a scan, from before the first
 * one to a finished or stopped one. A builder turns a stage into a small set of scan results, and
 * one table gives the text expected for the tree, the map, the large files and the two notes. The
 * loop passes the same results to every hint and note function, so the views are checked against
 * each other as well as on their own.
 */
#include "tree_builder.h"
#include "views/scan_messages.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Where the published results stand, as the disk views choose their words.
// A Live tree is one a running scan published so far, its root still being walked.
enum class Published { Nothing, EmptyTree, TreeWithBytes, LargeFiles, LiveEmptyTree, LiveTreeWithBytes };

// For Nothing no branch sets the root, so it stays null. The stopped flag is set apart from the
// stage, which lets one tree serve as both a finished and a stopped scan.
ScanResults resultsOf(Published published, bool stopped) {
    ScanResults results;
    results.stopped = stopped;
    if (published == Published::EmptyTree || published == Published::LiveEmptyTree) {
        results.root = makeFolder("/", 0, {makeFolder("/empty", 0)});
    } else if (published == Published::TreeWithBytes || published == Published::LiveTreeWithBytes) {
        results.root = makeFolder("/", 0, {makeFolder("/data", 4096)});
    } else if (published == Published::LargeFiles) {
        results.root = makeFolder("/", 0, {makeFolder("/data", 60000000)});
        results.largeFiles = {{"/data/film.mkv", 60000000, CategoryId::Media}};
    }
    // A live stage has the same folders as its finished counterpart and differs only in these two
    // flags. The root can be dereferenced here because both live stages were given one above.
    if (published == Published::LiveEmptyTree || published == Published::LiveTreeWithBytes) {
        results.live = true;
        results.root->walking = true;
    }
    return results;
}

TEST(ScanMessagesTest, EachStateGetsItsLineInEveryView) {
    struct Case {
        const char* what;
        bool scanning;
        Published published;
        bool stopped;
        std::string_view tree, map, largeFiles, note, treeNote;
    };
    const std::string_view none;
    // The views fall silent at different times: once a running scan has found bytes, the tree and
    // the map need no hint, while the large files still show the scanning text.
    const Case cases[] = {
        {"before any scan", false, Published::Nothing, false, foldersBeforeScanText, mapBeforeScanText,
         largeFilesBeforeScanText, none, none},
        {"scanning, nothing published yet", true, Published::Nothing, false, scanningViewText,
         scanningViewText, scanningViewText, none, none},
        {"scanning, no bytes so far", true, Published::LiveEmptyTree, false, none, scanningViewText,
         scanningViewText, none, sizesSoFarText},
        {"scanning, bytes so far", true, Published::LiveTreeWithBytes, false, none, none, scanningViewText,
         none, sizesSoFarText},
        {"a tree of no bytes", false, Published::EmptyTree, false, none, nothingTakesSpaceText,
         noLargeFilesText, none, nothingTakesSpaceText},
        {"a tree with bytes", false, Published::TreeWithBytes, false, none, none, noLargeFilesText, none,
         none},
        {"large files", false, Published::LargeFiles, false, none, none, none, none, none},
        {"stopped with bytes", false, Published::LargeFiles, true, none, none, none, partialResultsText,
         none},
        {"stopped with no bytes", false, Published::EmptyTree, true, none, nothingTakesSpaceText,
         noLargeFilesText, partialResultsText, nothingTakesSpaceText},
    };
    for (const Case& c : cases) {
        const ScanResults results = resultsOf(c.published, c.stopped);
        EXPECT_EQ(folderTreeHint(c.scanning, results.root.get()), c.tree) << c.what;
        EXPECT_EQ(folderMapHint(c.scanning, results.root.get()), c.map) << c.what;
        EXPECT_EQ(largeFilesHint(c.scanning, results), c.largeFiles) << c.what;
        EXPECT_EQ(partialResultsNote(c.scanning, results), c.note) << c.what;
        // The hints take a pointer and must cope with null, but this note takes a reference, so
        // the rows without a tree skip it.
        if (results.root != nullptr) {
            EXPECT_EQ(folderTreeNote(*results.root), c.treeNote) << c.what;
        }
    }
}

} // namespace
