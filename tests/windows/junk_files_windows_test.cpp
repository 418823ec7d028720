// The junk cleaner's file-system services on Windows, on fixture folders
// made through Win32.
#include "fixture_tree.h"
#include "platform/junk_files.h"
#include "platform/windows/wide_text.h"
#include "windows/scoped_drive.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <windows.h>

namespace {

using namespace std::chrono_literals;

// A link is judged by itself, not by its target, because GetFileAttributesW does not follow it. A
// failed query of another kind, such as a refused one, also reads as absent.
bool exists(const std::string& path) {
    return GetFileAttributesW(extendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the file takes up on the disk, as the system reports it for the file
// itself rather than in a folder's listing.
std::uint64_t allocatedSize(const std::string& path) {
    // Asking for attributes alone and sharing everything lets this open a file whatever sharing
    // other handles allow. Backup semantics would admit a folder too.
    const HANDLE file = CreateFileW(extendedPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILE_STANDARD_INFO info{};
    const bool read = file != INVALID_HANDLE_VALUE &&
                      GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) != 0;
    CloseHandle(file);
    EXPECT_TRUE(read) << path;
    // A failed query has already failed the test through EXPECT_TRUE but does not stop it, so the
    // caller still gets a number, 0.
    return read ? static_cast<std::uint64_t>(info.AllocationSize.QuadPart) : 0;
}

// Gives std::getenv the const signature that `protectedPlaces` is handed, for the tests that want
// the machine's real folders. An unset variable comes back as null.
const char* realEnvironment(const char* name) {
    return std::getenv(name);
}

// A pass two days after the fixture was made, when nothing in it counts as
// used lately.
CleaningContext twoDaysLater(ProtectedPlaces places = {}) {
    // The clock is moved rather than the files' times: a file written just now is about 48 hours
    // old to this pass, past the one day that protects recent files.
    return makeCleaningContext(std::move(places), std::chrono::system_clock::now() + 48h);
}

// The machine's own protected places, with the environment's variables
// replaced by `variables` where it names them.
ProtectedPlaces placesWith(const std::map<std::string, std::string>& variables) {
    // The pointer returned for a replaced name points into `variables`, so the map must outlive
    // its use; the tests pass a temporary that lasts until their whole expression ends. Names not
    // in the map keep their real values.
    return protectedPlaces([&](const char* name) -> const char* {
        const auto it = variables.find(name);
        return it != variables.end() ? it->second.c_str() : std::getenv(name);
    });
}

TEST(JunkFilesWindowsTest, MeasuringCountsWhatFilesBelowTheFolderTakeUpButNothingThroughALink) {
    FixtureTree tree;
    const std::string a = tree.filledFile("temp/a.tmp", 1000);
    const std::string b = tree.filledFile("temp/sub/deeper/b.log", 234);
    const std::string c = tree.filledFile("temp/日本語/c.dat", 66);
    tree.filledFile("outside/big.bin", 100000);
    // If the link were followed, the 100000 bytes outside would be added to the sum.
    tree.symlink("temp/link", tree.pathOf("outside"));
    const FolderContents contents = measureFolderContents(tree.pathOf("temp"), twoDaysLater());
    EXPECT_EQ(contents.bytes, allocatedSize(a) + allocatedSize(b) + allocatedSize(c));
    // Without this, the equality above would also hold if both sides were zero.
    EXPECT_GT(contents.bytes, 0u);
    EXPECT_EQ(contents.kept, KeptEntries{});
}

TEST(JunkFilesWindowsTest, TheSpaceIsWhatFilesTakeUpOnTheDiskEachFileOnceHoweverManyNamesItHas) {
    FixtureTree tree;
    const std::string written = tree.filledFile("temp/written.bin", 5000);
    tree.hardLink("temp/sub/second-name.bin", "temp/written.bin");
    const std::string sparse = tree.file("temp/sparse.bin", 1000000); // its length is not on the disk
    // The file with two names is added once here. A count per name would exceed this by the whole
    // allocation of `written`.
    const std::uint64_t expected = allocatedSize(written) + allocatedSize(sparse);
    // These two preconditions give the final comparison its meaning. If the sparse file took up
    // its full 1000000 bytes, counting lengths and counting disk space could not be told apart.
    ASSERT_GE(allocatedSize(written), 5000u);
    ASSERT_LT(expected, 1000000u) << "the file system here cannot leave holes";

    EXPECT_EQ(measureFolderContents(tree.pathOf("temp"), twoDaysLater()).bytes, expected);
}

// The result looks just like that of an empty folder. Only emptying tells the two apart, by
// returning false for the missing one.
TEST(JunkFilesWindowsTest, MeasuringAMissingFolderGivesZero) {
    FixtureTree tree;
    const FolderContents contents = measureFolderContents(tree.pathOf("missing"), twoDaysLater());
    EXPECT_EQ(contents.bytes, 0u);
    EXPECT_EQ(contents.kept, KeptEntries{});
}

TEST(JunkFilesWindowsTest, EmptyingRemovesEverythingInsideButNotTheFolderNorALinksTarget) {
    FixtureTree tree;
    tree.file("temp/a.tmp", 10);
    tree.file("temp/sub/deeper/b.log", 20);
    tree.file("temp/Données/c", 30);
    const std::string precious = tree.filledFile("outside/precious.doc", 5000);
    const std::string also = tree.filledFile("outside/inner/also.doc", 5);
    tree.symlink("temp/link", tree.pathOf("outside"));
    // A second link further down checks that links are also left unfollowed during the descent,
    // not just at the top level.
    tree.symlink("temp/sub/deeper-link", tree.pathOf("outside/inner"));

    EXPECT_TRUE(emptyFolder(tree.pathOf("temp"), twoDaysLater()));
    EXPECT_TRUE(exists(tree.pathOf("temp")));
    for (const char* gone : {"temp/a.tmp", "temp/sub/deeper", "temp/Données"}) {
        EXPECT_FALSE(exists(tree.pathOf(gone))) << gone;
    }
    // Where a folder link cannot be removed it stays, and so must `temp/sub`, which holds one.
    // That is why the unconditional list above names `temp/sub/deeper` and not its parent.
    if (folderLinksCanBeRemoved()) {
        EXPECT_FALSE(exists(tree.pathOf("temp/link")));
        EXPECT_FALSE(exists(tree.pathOf("temp/sub")));
    }
    EXPECT_TRUE(exists(precious));
    EXPECT_TRUE(exists(also));
    // Existence alone would miss a file that was cut short, so the space taken up outside is
    // compared as well.
    EXPECT_EQ(measureFolderContents(tree.pathOf("outside"), twoDaysLater()).bytes,
              allocatedSize(precious) + allocatedSize(also));
}

// The three modes run from no sharing to full sharing. With no sharing Windows itself refuses the
// deletion, but with FILE_SHARE_DELETE it would allow it, so the cleaner has to notice the open
// handle without relying on a failed delete.
TEST(JunkFilesWindowsTest, AFileAnotherProgramHasOpenIsKeptAsInUseWithItsFolderHoweverItIsShared) {
    // Even shared for deleting, deleting it would pull it from under the program.
    for (const DWORD sharing :
         {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        // Each mode needs a new tree, because emptying removes `stale` and `other`.
        FixtureTree tree;
        const std::string held = tree.filledFile("temp/app/held.lock", 700);
        const std::string stale = tree.filledFile("temp/app/stale.tmp", 800);
        const std::string other = tree.filledFile("temp/other.tmp", 900);
        const HANDLE open = CreateFileW(extendedPath(held).c_str(), GENERIC_READ, sharing, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(open, INVALID_HANDLE_VALUE) << sharing;
        // One context serves all three calls, so measuring and emptying judge ages against the
        // same moment.
        const CleaningContext context = twoDaysLater();
        const FolderContents before = measureFolderContents(tree.pathOf("temp"), context);
        // The held file's space is left out: the figure promises only what emptying would free,
        // here the 800-byte and 900-byte files.
        EXPECT_EQ(before.bytes, allocatedSize(stale) + allocatedSize(other)) << sharing;
        EXPECT_EQ(before.kept, KeptEntries{.filesInUse = 1}) << sharing;
        // Keeping a file that is in use is not a failure, so the result is still true.
        EXPECT_TRUE(emptyFolder(tree.pathOf("temp"), context)) << sharing;
        const FolderContents after = measureFolderContents(tree.pathOf("temp"), context);
        // The handle has to stay open through the second measurement, or the held file would count
        // as removable there. It is closed before the checks, so that it no longer holds the file
        // when the tree is destroyed.
        CloseHandle(open);

        EXPECT_TRUE(exists(held)) << sharing;
        EXPECT_FALSE(exists(stale)) << sharing;
        EXPECT_FALSE(exists(other)) << sharing;
        EXPECT_EQ(after.bytes, 0u) << sharing;
        EXPECT_EQ(after.kept, KeptEntries{.filesInUse = 1}) << sharing;
    }
}

TEST(JunkFilesWindowsTest, WhatWasUsedInTheLastDayOrLaterStaysAndCountsAsRecent) {
    struct Case {
        const char* when;
        // How far the pass lies after the writing of the files. With 1s they are about a second
        // old; with -48h the pass comes two days before they were written, so their times lie in
        // its future.
        std::chrono::system_clock::duration sinceWritten;
    };
    for (const Case& c : {Case{"a second ago", 1s}, Case{"in the future", -48h}}) {
        FixtureTree tree;
        const std::string fresh = tree.filledFile("temp/fresh.tmp", 100);
        const std::string deeper = tree.filledFile("temp/sub/deeper.tmp", 100);
        const CleaningContext context =
            makeCleaningContext({}, std::chrono::system_clock::now() + c.sinceWritten);

        const FolderContents contents = measureFolderContents(tree.pathOf("temp"), context);
        EXPECT_EQ(contents.bytes, 0u) << c.when;
        // Two files, so the count is 2: the folder `temp/sub` that holds one of them is not
        // counted itself.
        EXPECT_EQ(contents.kept, KeptEntries{.recent = 2}) << c.when;
        // A pass that finds nothing old enough to delete still succeeds.
        EXPECT_TRUE(emptyFolder(tree.pathOf("temp"), context)) << c.when;
        EXPECT_TRUE(exists(fresh)) << c.when;
        EXPECT_TRUE(exists(deeper)) << c.when;
    }
}

TEST(JunkFilesWindowsTest, EmptyingAMissingFolderFails) {
    FixtureTree tree;
    EXPECT_FALSE(emptyFolder(tree.pathOf("missing"), twoDaysLater()));
}

TEST(JunkFilesWindowsTest, AProfileHoweverReachedIsRefusedAndNeverEmptied) {
    FixtureTree tree;
    const std::string profile = tree.folder("profile");
    const std::string kept = tree.filledFile("profile/document.odt", 2048);
    tree.folder("profile/sub");
    tree.symlink("link-to-profile", profile);
    const ProtectedPlaces places = placesWith({{"USERPROFILE", profile}});
    // Resolved without protected places, this gives the profile's path in the spelling that
    // refusals use, which need not be the fixture's own.
    const std::string shown = resolveJunkFolder(profile, {}).path;
    const Refusal expected{.kind = ProtectedKind::Home, .folder = shown, .holds = false};

    // Five ways to the same folder: plain, with a trailing slash, back up out of a subfolder,
    // through a link, and in another letter case. Each must resolve to the one path in `shown`, so
    // comparing the given text would not be enough.
    for (const std::string& path : {profile, tree.pathOf("profile/"), tree.pathOf("profile/sub/.."),
                                    tree.pathOf("link-to-profile"), tree.pathOf("PROFILE")}) {
        const ResolvedFolder resolved = resolveJunkFolder(path, places);
        EXPECT_EQ(resolved.path, shown) << path;
        EXPECT_EQ(resolved.refusal, expected) << path;
        EXPECT_FALSE(emptyFolder(path, twoDaysLater(places))) << path;
    }
    EXPECT_TRUE(exists(kept));
    // Protection stops emptying only; measuring a protected folder still gives its true size.
    EXPECT_EQ(measureFolderContents(profile, twoDaysLater(places)).bytes, allocatedSize(kept))
        << "measured all the same";

    // The tree's root is not protected itself but contains the profile. The refusal names the
    // profile, not the folder asked about, and `holds` marks the difference.
    const ResolvedFolder holder = resolveJunkFolder(tree.path(), places);
    EXPECT_EQ(holder.refusal, (Refusal{.kind = ProtectedKind::Home, .folder = shown, .holds = true}));
    EXPECT_FALSE(emptyFolder(tree.path(), twoDaysLater(places)));
    EXPECT_TRUE(exists(kept));

    EXPECT_EQ(resolveJunkFolder(tree.pathOf("profile/sub"), places).refusal, std::nullopt)
        << "below a profile is the user's to empty";
}

TEST(JunkFilesWindowsTest, TheWindowsFolderIsRefusedExceptItsTemporaryAndCacheFolders) {
    FixtureTree tree;
    const std::string windows = tree.folder("Windows");
    const std::string system = tree.filledFile("Windows/System32/kernel.dll", 100);
    tree.folder("Windows/Temp/app");
    tree.folder("Windows/Prefetch");
    tree.symlink("link-to-system", tree.pathOf("Windows/System32"));
    // Both variables are replaced so that neither still leads to the machine's real Windows
    // folder.
    const ProtectedPlaces places = placesWith({{"WINDIR", windows}, {"SystemRoot", windows}});
    // For a folder below Windows, such as System32, the refusal still names the Windows folder,
    // and `holds` stays false because the folder asked about does not contain it.
    const Refusal expected{
        .kind = ProtectedKind::System, .folder = resolveJunkFolder(windows, {}).path, .holds = false};

    // The last path begins with the allowed Temp folder but leaves it again through `..`, so the
    // exception must be judged on the resolved path.
    for (const std::string& path : {windows, tree.pathOf("Windows/System32"), tree.pathOf("link-to-system"),
                                    tree.pathOf("Windows/Temp/../System32")}) {
        EXPECT_EQ(resolveJunkFolder(path, places).refusal, expected) << path;
        EXPECT_FALSE(emptyFolder(path, twoDaysLater(places))) << path;
    }
    EXPECT_TRUE(exists(system));
    for (const char* allowed : {"Windows/Temp", "Windows/Temp/app", "Windows/Prefetch"}) {
        EXPECT_EQ(resolveJunkFolder(tree.pathOf(allowed), places).refusal, std::nullopt) << allowed;
    }
}

TEST(JunkFilesWindowsTest, TheSystemsOwnFoldersAndTheDriveRootAreRefused) {
    const ProtectedPlaces places = protectedPlaces(realEnvironment);
    const char* windir = std::getenv("WINDIR");
    // Stops the test on null, which the std::string built from `windir` at the end could not take.
    ASSERT_NE(windir, nullptr);
    const auto windows = resolveJunkFolder(windir, places).refusal;
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->kind, ProtectedKind::System);
    for (const char* root : {"C:\\", "c:/", "C:\\Windows\\.."}) {
        const auto refusal = resolveJunkFolder(root, places).refusal;
        ASSERT_TRUE(refusal.has_value()) << root;
        EXPECT_EQ(refusal->kind, ProtectedKind::DriveRoot) << root;
    }
    // TEMP usually lies below the user's profile, which is allowed: only the profile itself and
    // what contains it are refused.
    const char* temp = std::getenv("TEMP");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(resolveJunkFolder(temp, places).refusal, std::nullopt);
    EXPECT_EQ(resolveJunkFolder(std::string(windir) + "\\Temp", places).refusal, std::nullopt);
}

TEST(JunkFilesWindowsTest, ASecondDrivesRootIsRefusedAndNothingOnItIsDeleted) {
    FixtureTree tree;
    const std::string disk = tree.folder("disk");
    const std::string kept = tree.filledFile("disk/photos/holiday.jpg", 4000);
    // Declared after `tree`, so it is destroyed first, while the folder behind the drive still
    // exists.
    const ScopedDrive drive(L'U', disk);
    if (!drive.made()) {
        GTEST_SKIP() << "drive U: is taken or cannot be made here";
    }
    const ProtectedPlaces places = protectedPlaces(realEnvironment);
    // The root is also given as a bare lower-case letter with a colon, and by climbing out of a
    // folder on the drive.
    for (const std::string& path : {drive.root(), std::string("u:"), std::string("U:\\photos\\..")}) {
        const auto refusal = resolveJunkFolder(path, places).refusal;
        ASSERT_TRUE(refusal.has_value()) << path;
        EXPECT_EQ(refusal->kind, ProtectedKind::DriveRoot) << path;
        // The path is the root itself, not a folder that contains one.
        EXPECT_FALSE(refusal->holds) << path;
        EXPECT_FALSE(emptyFolder(path, twoDaysLater(places))) << path;
    }
    EXPECT_TRUE(exists(kept));
}

TEST(JunkFilesWindowsTest, ALinkSwappedToAProfileIsRefusedWhenEmptying) {
    FixtureTree tree;
    const std::string profile = tree.folder("profile");
    const std::string kept = tree.filledFile("profile/document.odt", 2048);
    tree.folder("temp");
    // The context knows only the profile's path, and the link does not exist yet. The refusal
    // below therefore depends on `emptyFolder` resolving the link when it is called.
    const CleaningContext context = twoDaysLater(placesWith({{"USERPROFILE", profile}}));
    tree.symlink("temp-to-profile", profile); // made after the places were taken
    EXPECT_FALSE(emptyFolder(tree.pathOf("temp-to-profile"), context));
    EXPECT_TRUE(exists(kept));
}

} // namespace
