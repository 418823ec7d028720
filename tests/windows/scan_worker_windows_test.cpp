// The scan on what only Windows has: paths beyond MAX_PATH, names that are
// not valid UTF-16.
#include "fixture_tree.h"
#include "platform/directory_walk.h"
#include "platform/windows/wide_text.h"
#include "scan_helpers.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using namespace scan_helpers;

TEST(ScanWorkerWindowsTest, PathsLongerThanMaxPathScanInFull) {
    FixtureTree tree;
    const std::string name(120, 'n');
    // Twelve nested folders with names of 120 characters, each after a separator, make 12 x 121 =
    // 1452 characters, well over the 1040 required below.
    const std::string deepest = tree.chain("long", name, 12, 1, threshold + 1);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(MAX_PATH) * 4);
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.progress().filesScanned, 13u);
    const FolderNode* folder = childNamed(*childNamed(*state.results()->root, "long"), name);
    // Counts include everything further down. The first of the twelve folders has all 13 files:
    // one in each folder plus `deepest.bin`. Each step down leaves one behind, so level 10 expects
    // 3, and the eleventh step ends at the deepest folder.
    for (int level = 0; level < 11 && folder != nullptr; ++level) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>(13 - level)) << level;
        folder = childNamed(*folder, name);
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->path(), deepest);
    // Only `deepest.bin`, one byte over the threshold, is large enough to be listed.
    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, deepest + "\\deepest.bin");
    expectWellFormed(state);
}

TEST(ScanWorkerWindowsTest, ANameThatIsNotValidUtf16ShowsTheReplacementCharacterAndItsFilesCount) {
    FixtureTree tree;
    tree.file("plain.txt", 5);
    // "bad", an unpaired high surrogate, "name": Windows allows it, UTF-8 cannot hold it.
    const std::wstring badName = L"bad\xD800name";
    // The bad name is joined on as wide text after the conversion, because it could not pass
    // through a UTF-8 path.
    const std::wstring folder = extendedPath(tree.path()) + L"\\" + badName;
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        GTEST_SKIP() << "this file system refuses names that are not valid UTF-16 (error " << GetLastError()
                     << ")";
    }
    const HANDLE file = CreateFileW((folder + L"\\inside.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 1000;
    // Moving the end of the file gives it a length of 1000 without writing any data.
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    // The file was opened without sharing, so it is closed before the scan starts.
    CloseHandle(file);
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.progress().filesScanned, 2u);
    // The 5 bytes of `plain.txt` and the 1000 of `inside.bin`.
    EXPECT_EQ(state.progress().bytesScanned, 1005u);
    // The three escaped bytes are U+FFFD in UTF-8, one replacement for the one unpaired surrogate.
    const FolderNode* shown = childNamed(*state.results()->root, "bad\xEF\xBF\xBDname");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->totalSize, 1000u);
    expectConsistentTotals(state);
}

TEST(ScanWorkerWindowsTest, AFolderWithANonAsciiNameCanBeListedAndAMissingOneSaysWhy) {
    FixtureTree tree;
    tree.file("Données/日本語.txt", 1);
    // No value means the folder could be listed; otherwise the result holds the reason as text.
    EXPECT_EQ(folderListingError(tree.pathOf("Données")), std::nullopt);
    const auto missing = folderListingError(tree.pathOf("nowhere"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->empty());
    EXPECT_TRUE(folderListingError(tree.pathOf("Données/日本語.txt")).has_value()) << "a file is no folder";
}

} // namespace
