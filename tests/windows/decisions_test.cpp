// The Windows platform's decisions, with the Win32 results they rest on
// given by the test.
#include "platform/windows/junk_rules.h"
#include "platform/windows/reparse_rules.h"
#include "platform/windows/shell_request.h"
#include "platform/windows/system_folders.h"
#include "platform/windows/wide_text.h"
#include "views/overview_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reparse tags fed to the rules below. They are plain numbers, so the rules can be tested without
// creating links or cloud files on a disk.
constexpr std::uint32_t tagMountPoint = 0xA0000003; // junctions and mounted volumes
constexpr std::uint32_t tagSymlink = 0xA000000C;
constexpr std::uint32_t tagAppExecLink = 0x8000001B;
constexpr std::uint32_t tagUnixSocket = 0x80000023;
constexpr std::uint32_t tagDedup = 0x80000013;
constexpr std::uint32_t tagCompressionOverlay = 0x80000017;
// The three cloud tags differ only in bits 12 to 15. A neighbour such as 0x9000001B differs in the
// low byte and must not pass for one of them.
constexpr std::uint32_t tagCloud = 0x9000001A;
constexpr std::uint32_t tagCloud3 = 0x9000301A;
constexpr std::uint32_t tagCloudF = 0x9000F01A;

TEST(ReparseRulesTest, OnlyCloudDeduplicationAndCompressionTagsHoldDataInPlace) {
    for (const std::uint32_t tag : {tagDedup, tagCompressionOverlay, tagCloud, tagCloud3, tagCloudF}) {
        EXPECT_TRUE(holdsDataInPlace(tag)) << std::hex << tag;
    }
    // 0 is what Wine reports for its links.
    for (const std::uint32_t tag : {0u, tagMountPoint, tagSymlink, tagAppExecLink, tagUnixSocket, 0x9000001Bu,
                                    0x8000001Au, 0xFFFFFFFFu}) {
        // Besides the link tags, the list has numbers one away from a known tag and one with all
        // bits set, which a loose mask or a range check would let through.
        EXPECT_FALSE(holdsDataInPlace(tag)) << std::hex << tag;
    }
}

TEST(ReparseRulesTest, TheWalkEntersPlainFoldersAndDataInPlaceButListsLinksWithoutEntering) {
    struct Case {
        ListedAttributes entry;
        WalkRole role;
    };
    // The tag matters only for a folder that is a reparse point; a file stays a file whatever its
    // tag. A folder with the reparse flag and tag 0 is still not entered, so the flag has to be
    // looked at and not just the tag.
    const Case cases[] = {
        {{.directory = false, .reparsePoint = false, .reparseTag = 0}, WalkRole::File},
        {{.directory = false, .reparsePoint = true, .reparseTag = tagSymlink}, WalkRole::File},
        {{.directory = false, .reparsePoint = true, .reparseTag = tagCloud}, WalkRole::File},
        {{.directory = true, .reparsePoint = false, .reparseTag = 0}, WalkRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagCloud3}, WalkRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagDedup}, WalkRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = 0}, WalkRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagMountPoint}, WalkRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagSymlink}, WalkRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagAppExecLink}, WalkRole::FolderNotEntered},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walkRoleOf(c.entry), c.role) << c.entry.directory << " " << std::hex << c.entry.reparseTag;
    }
}

TEST(ReparseRulesTest, OnlyASymbolicLinkIsAFileLinkThatCountsNothing) {
    EXPECT_TRUE(isFileLinkTag(tagSymlink));
    // A tag that is not a symbolic link must not be taken for one, or the sizes of cloud,
    // deduplicated and compressed files would drop out of the totals.
    for (const std::uint32_t tag :
         {0u, tagCloud, tagDedup, tagCompressionOverlay, tagAppExecLink, tagMountPoint}) {
        EXPECT_FALSE(isFileLinkTag(tag)) << std::hex << tag;
    }
}

TEST(ReparseRulesTest, OnlyAMountPointMayHaveAnotherVolumeMountedOnIt) {
    EXPECT_TRUE(isMountPointTag(tagMountPoint));
    // A symbolic link can also lead to another volume, but it is not a mount point and must be
    // told apart here.
    for (const std::uint32_t tag : {0u, tagSymlink, tagCloud, tagDedup, tagAppExecLink, tagUnixSocket}) {
        EXPECT_FALSE(isMountPointTag(tag)) << std::hex << tag;
    }
}

TEST(ReparseRulesTest, TheCleanerNeverEntersAReparsePointOfAnyTag) {
    struct Case {
        ListedAttributes entry;
        CleanerRole role;
    };
    // Stricter than the walk: a cloud or deduplicated folder is entered for counting but not for
    // cleaning. Only the reparse flag decides, so the tag cannot open a way in. A link that is a
    // file is still a File to the cleaner.
    const Case cases[] = {
        {{.directory = false, .reparsePoint = false, .reparseTag = 0}, CleanerRole::File},
        {{.directory = false, .reparsePoint = true, .reparseTag = tagSymlink}, CleanerRole::File},
        {{.directory = true, .reparsePoint = false, .reparseTag = 0}, CleanerRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = 0}, CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagMountPoint},
         CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagSymlink}, CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagCloud}, CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagDedup}, CleanerRole::FolderNotEntered},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleanerRoleOf(c.entry), c.role)
            << c.entry.directory << " " << std::hex << c.entry.reparseTag;
    }
}

// Both the path and the kind must match in the same entry. The comparison is exact, so a different
// case or a closing backslash counts as not listed.
bool listed(const std::vector<ProtectedFolder>& folders, const std::string& path, ProtectedKind kind) {
    return std::find_if(folders.begin(), folders.end(), [&](const ProtectedFolder& folder) {
               return folder.path == path && folder.kind == kind;
           }) != folders.end();
}

// Ignores the kind, for checks that a path is absent altogether: asking for one kind would miss
// the path listed under another.
bool listed(const std::vector<ProtectedFolder>& folders, const std::string& path) {
    return std::find_if(folders.begin(), folders.end(),
                        [&](const ProtectedFolder& folder) { return folder.path == path; }) != folders.end();
}

bool listed(const std::vector<std::string>& folders, const std::string& path) {
    return std::find(folders.begin(), folders.end(), path) != folders.end();
}

// The lookup holds a reference to the map and returns pointers into its strings, so the map must
// outlive it and stay unchanged. That is why the tests give the map a name instead of passing a
// temporary. A missing name gives null, as getenv does.
EnvironmentLookup lookupIn(const std::map<std::string, std::string>& environment) {
    return [&environment](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it != environment.end() ? it->second.c_str() : nullptr;
    };
}

// Neither the drive nor the folder name is the common one, so a path built from a fixed C: or
// Windows would not match.
const SystemFolders windowsOnD{.drive = "D:", .windows = "D:\\WINNT"};

TEST(SystemFoldersTest, TheDriveIsTheWindowsFoldersThenSystemDrivesThenC) {
    struct Case {
        std::wstring_view windowsDirectory;
        const char* systemDrive;
        SystemFolders folders;
    };
    const Case cases[] = {
        {L"D:\\Windows", "D:", {"D:", "D:\\Windows"}},
        {L"d:\\winnt\\", nullptr, {"D:", "d:\\winnt"}},
        {L"E:\\Windows", "D:", {"E:", "E:\\Windows"}}, // the system's folder over a changed variable
        {L"", "d:", {"D:", "D:\\Windows"}},            // the call failed
        {L"Windows", "F:", {"F:", "F:\\Windows"}},     // nothing relative
        {L"\\\\server\\Windows", "G:", {"G:", "\\\\server\\Windows"}},
        {L"", "D", {"C:", "C:\\Windows"}},
        {L"", "1:", {"C:", "C:\\Windows"}},
        {L"", nullptr, {"C:", "C:\\Windows"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemFoldersFrom(c.windowsDirectory, c.systemDrive), c.folders)
            << toUtf8(c.windowsDirectory) << " " << (c.systemDrive != nullptr ? c.systemDrive : "(unset)");
    }
}

TEST(SystemFoldersTest, TheScanButtonNamesTheSystemsDrive) {
    // The word Drive appears only when the path to scan is the system drive.
    EXPECT_EQ(scanButtonLabel("D:\\", "D:\\"), "Scan D:\\ Drive");
    EXPECT_EQ(scanButtonLabel("C:\\", "D:\\"), "Scan C:\\") << "another drive is a folder like any";
}

TEST(JunkFolderPathsTest, TheLocationsFollowTheSystemsWindowsFolderAndDrive) {
    const std::map<std::string, std::string> unset;
    // With no variables set, the user's temporary folder falls back to Temp on the drive, not to
    // the one inside the Windows folder, so the two stay distinct.
    const JunkFolderPaths usual = junkFolderPathsFor(lookupIn(unset), windowsOnD);
    EXPECT_EQ(usual.windowsTemp, "D:\\WINNT\\Temp");
    EXPECT_EQ(usual.userTemp, "D:\\Temp");
    EXPECT_EQ(usual.prefetch, "D:\\WINNT\\Prefetch");
    EXPECT_EQ(usual.updateDownloads, "D:\\WINNT\\SoftwareDistribution\\Download");

    const std::map<std::string, std::string> set = {
        {"WINDIR", "E:\\Win"}, {"TEMP", "Temp"}, {"TMP", "D:\\Users\\Zoë\\Tmp"}};
    // An absolute WINDIR replaces the folder passed in, and the three paths built on it follow.
    // The relative TEMP is passed over and TMP is used.
    const JunkFolderPaths named = junkFolderPathsFor(lookupIn(set), windowsOnD);
    EXPECT_EQ(named.windowsTemp, "E:\\Win\\Temp");
    EXPECT_EQ(named.userTemp, "D:\\Users\\Zoë\\Tmp") << "a relative TEMP counts as unset";
    EXPECT_EQ(named.prefetch, "E:\\Win\\Prefetch");
    EXPECT_EQ(named.updateDownloads, "E:\\Win\\SoftwareDistribution\\Download");
}

TEST(EnvironmentPlacesTest, TheSystemFoldersAndProfileWhereTheEnvironmentPutsThemAndAtTheirUsualPlaces) {
    const std::map<std::string, std::string> environment = {
        {"WINDIR", "E:\\WINNT"},          {"SystemRoot", "E:\\WINNT"},   {"USERPROFILE", "D:\\Users\\Zoë"},
        {"ProgramFiles", "D:\\Programs"}, {"ProgramData", "D:\\Shared"}, {"SystemDrive", "E:"},
        {"TEMP", "D:\\Users\\Zoë\\Temp"}, {"LOCALAPPDATA", "E:\\Local"}};
    // The two sources disagree on purpose: the system folders say D:\WINNT, the variables say
    // E:\WINNT. Places from both must be protected, together with the usual names on both drives,
    // such as E:\Windows, which neither source mentions.
    const ProtectedPlaces places = environmentPlaces(lookupIn(environment), windowsOnD);
    for (const char* tree :
         {"D:\\WINNT", "D:\\Windows", "E:\\Windows", "E:\\WINNT", "D:\\Program Files",
          "D:\\Program Files (x86)", "D:\\ProgramData", "E:\\Program Files", "D:\\Programs", "D:\\Shared"}) {
        EXPECT_TRUE(listed(places.trees, tree, ProtectedKind::System)) << tree;
    }
    // The temporary, prefetch and update folders are exceptions inside the protected trees, and
    // are expected below each of the two Windows folders.
    for (const char* allowed :
         {"D:\\WINNT\\Temp", "D:\\WINNT\\Prefetch", "D:\\WINNT\\SoftwareDistribution\\Download",
          "E:\\WINNT\\Temp", "E:\\WINNT\\Prefetch", "E:\\WINNT\\SoftwareDistribution\\Download"}) {
        EXPECT_TRUE(listed(places.allowed, allowed)) << allowed;
    }
    // Local application data appears twice: at its usual place in the profile and where
    // LOCALAPPDATA puts it. One does not replace the other.
    const std::pair<const char*, ProtectedKind> held[] = {
        {"D:\\", ProtectedKind::DriveRoot},
        {"E:\\", ProtectedKind::DriveRoot},
        {"D:\\Users", ProtectedKind::Home},
        {"E:\\Users", ProtectedKind::Home},
        {"D:\\Users\\Zoë", ProtectedKind::Home},
        {"D:\\Users\\Zoë\\Desktop", ProtectedKind::UserFolder},
        {"D:\\Users\\Zoë\\Documents", ProtectedKind::UserFolder},
        {"D:\\Users\\Zoë\\Downloads", ProtectedKind::UserFolder},
        {"D:\\Users\\Zoë\\Pictures", ProtectedKind::UserFolder},
        {"D:\\Users\\Zoë\\Music", ProtectedKind::UserFolder},
        {"D:\\Users\\Zoë\\Videos", ProtectedKind::UserFolder},
        {"D:\\Users\\Zoë\\AppData\\Local", ProtectedKind::UserFolder},
        {"E:\\Local", ProtectedKind::UserFolder},
    };
    for (const auto& [folder, kind] : held) {
        EXPECT_TRUE(listed(places.held, folder, kind)) << folder;
    }
    // The temporary folder is named in the environment too, but must stay out of both lists so
    // that it can be cleaned. The paths on C: would appear if a usual place were tied to that
    // letter instead of to the drives found.
    for (const auto* folders : {&places.trees, &places.held}) {
        EXPECT_FALSE(listed(*folders, "D:")) << "a drive without its root";
        EXPECT_FALSE(listed(*folders, "D:\\Users\\Zoë\\Temp"));
        for (const char* elsewhere : {"C:\\", "C:\\Windows", "C:\\Users", "C:\\Program Files"}) {
            EXPECT_FALSE(listed(*folders, elsewhere)) << elsewhere << ": Windows is not on C:";
        }
    }
}

TEST(EnvironmentPlacesTest, UnsetEmptyOrRelativeVariablesLeaveTheSystemDrivesUsualPlacesOnly) {
    // Each value is unusable in its own way: C:Programs has a drive but no root, so it depends on
    // the current folder, and E lacks its colon.
    const std::map<std::string, std::string> environment = {
        {"USERPROFILE", ""}, {"WINDIR", "Windows"}, {"ProgramFiles", "C:Programs"}, {"SystemDrive", "E"}};
    const ProtectedPlaces places =
        environmentPlaces(lookupIn(environment), SystemFolders{.drive = "D:", .windows = "D:\\Windows"});
    // The exact sizes catch an extra entry built from one of the bad variables, which checks by
    // name would miss.
    EXPECT_EQ(places.trees.size(), 4u);
    EXPECT_EQ(places.allowed.size(), 3u);
    EXPECT_EQ(places.held.size(), 2u);
    EXPECT_TRUE(listed(places.trees, "D:\\Windows", ProtectedKind::System));
    EXPECT_TRUE(listed(places.held, "D:\\", ProtectedKind::DriveRoot));
    EXPECT_TRUE(listed(places.held, "D:\\Users", ProtectedKind::Home));
}

TEST(UsedLatelyTest, AnyOfTheFourTimesWithinADayOrInTheFutureCounts) {
    // A fixed moment is passed in as the present, so the result does not depend on the clock of
    // the machine.
    const std::int64_t now = fileTimeOf(std::chrono::sys_days{std::chrono::year{2026} / 12 / 17});
    // The first factor is 64 bits wide so that the whole product is: 864,000,000,000 would
    // overflow a 32-bit int.
    const std::int64_t day = std::int64_t{24} * 60 * 60 * 10'000'000;
    const std::int64_t old = now - 2 * day;
    const std::int64_t lately = now - day + 10'000'000; // a day less a second ago
    struct Case {
        FileTimes times;
        bool used;
    };
    // One recent time is enough, and each of the four is tried alone. The limit is exclusive:
    // exactly one day ago does not count, one second later does. A time in the future counts as
    // recent, while zeros do not.
    const Case cases[] = {
        {{.created = old, .accessed = old, .written = old, .changed = old}, false},
        {{.created = 0, .accessed = 0, .written = 0, .changed = 0},
         false}, // times the file system does not keep
        {{.created = old, .accessed = old, .written = old, .changed = now - day}, false},
        {{.created = lately, .accessed = old, .written = old, .changed = old}, true},
        {{.created = old, .accessed = lately, .written = old, .changed = old}, true},
        {{.created = old, .accessed = old, .written = lately, .changed = old}, true},
        {{.created = old, .accessed = old, .written = old, .changed = lately}, true},
        {{.created = old, .accessed = old, .written = now + day, .changed = old}, true},
    };
    for (const Case& c : cases) {
        // On failure the times are shown as distances from now, since the full values are too long
        // to compare by eye.
        EXPECT_EQ(usedLately(c.times, now), c.used)
            << (c.times.created - now) << " " << (c.times.accessed - now) << " " << (c.times.written - now)
            << " " << (c.times.changed - now);
    }
}

TEST(UsedLatelyTest, TimesAreCountedFrom1601InTenthsOfAMicrosecond) {
    // From 1601 to 1970 there are 134,774 days, or 11,644,473,600 seconds, at 10,000,000 units
    // each. The next check adds one second and expects exactly 10,000,000 more, which fixes the
    // unit as well as the starting point.
    EXPECT_EQ(fileTimeOf(std::chrono::system_clock::time_point{}), 116'444'736'000'000'000);
    EXPECT_EQ(fileTimeOf(std::chrono::system_clock::time_point{std::chrono::seconds(1)}),
              116'444'736'010'000'000);
}

TEST(DeleteFailureTest, WhatTheSystemsErrorsMeanForAnEntryThatStays) {
    // A pending deletion is grouped with the two not-found errors, because that entry is already
    // on its way out. A folder that is not empty counts as Unreadable and not as InUse: something
    // in it stayed, but the error does not say that it is open.
    const std::pair<unsigned long, DeleteFailure> cases[] = {
        {ERROR_FILE_NOT_FOUND, DeleteFailure::Gone},
        {ERROR_PATH_NOT_FOUND, DeleteFailure::Gone},
        {ERROR_DELETE_PENDING, DeleteFailure::Gone},
        {ERROR_SHARING_VIOLATION, DeleteFailure::InUse},
        {ERROR_LOCK_VIOLATION, DeleteFailure::InUse},
        {ERROR_USER_MAPPED_FILE, DeleteFailure::InUse},
        {ERROR_ACCESS_DENIED, DeleteFailure::NotPermitted},
        {ERROR_WRITE_PROTECT, DeleteFailure::NotPermitted},
        {ERROR_DIR_NOT_EMPTY, DeleteFailure::Unreadable},
        {ERROR_CANT_ACCESS_FILE, DeleteFailure::Unreadable},
    };
    for (const auto& [error, failure] : cases) {
        EXPECT_EQ(deleteFailureOf(error), failure) << error;
    }
}

TEST(DeleteFailureTest, InUseCountsAsAFileOrAFolderAndGoneCountsNothing) {
    KeptEntries kept;
    // The last argument says whether the entry is a folder. Only InUse is split by it; the other
    // failures have one count each, whichever way it is set.
    countDeleteFailure(kept, DeleteFailure::InUse, false);
    countDeleteFailure(kept, DeleteFailure::InUse, true);
    countDeleteFailure(kept, DeleteFailure::Gone, false);
    countDeleteFailure(kept, DeleteFailure::NotPermitted, true);
    countDeleteFailure(kept, DeleteFailure::Unreadable, false);
    // Comparing the whole structure also proves that Gone changed none of the counts: five calls
    // leave a total of four.
    EXPECT_EQ(kept, (KeptEntries{.filesInUse = 1, .foldersInUse = 1, .notPermitted = 1, .unreadable = 1}));
}

// Folders by their identities on one volume: 1 is the root, 2 Users, 3 a
// profile, 4 its Documents, 5 its AppData, 6 its Temp below AppData; 10
// Windows, 11 System32, 12 Windows\Temp, 13 a folder in it; 20 a tree whose
// allowed folder 21 holds another tree 22; 30 Data, 31 ProgramData inside it.
FoundFolder folderAt(std::initializer_list<std::uint64_t> chain, bool volumeRoot = false) {
    // The first number is the folder itself and the rest are its parents up to the root, so {4, 3,
    // 2, 1} becomes "folder 4". The list must not be empty, because its first element is read
    // here.
    FoundFolder folder{
        .path = "folder " + std::to_string(*chain.begin()), .chain = {}, .volumeRoot = volumeRoot};
    for (const std::uint64_t inode : chain) {
        // Every folder gets the same volume number, 7. An identity is the pair of both numbers,
        // which is why the allowed folders below are written as {7, 12} and {7, 21}.
        folder.chain.push_back({7, inode});
    }
    return folder;
}

TEST(RefusalTest, AFolderIsRefusedForWhatItIsHoldsOrLiesBelow) {
    // The lists protect in different ways. A tree covers everything below it, up to an allowed
    // folder that opens a part again. A held folder covers itself and the folders that contain it,
    // but not what lies inside.
    const FoundPlaces places{
        .trees = {{ProtectedKind::System, folderAt({10, 1})},
                  {ProtectedKind::System, folderAt({20, 1})},
                  {ProtectedKind::System, folderAt({22, 21, 20, 1})},
                  {ProtectedKind::System, folderAt({31, 30, 1})}},
        .allowed = {{7, 12}, {7, 21}},
        .held = {{ProtectedKind::DriveRoot, folderAt({1})},
                 {ProtectedKind::Home, folderAt({2, 1})},
                 {ProtectedKind::Home, folderAt({3, 2, 1})},
                 {ProtectedKind::UserFolder, folderAt({4, 3, 2, 1})},
                 {ProtectedKind::UserFolder, folderAt({5, 3, 2, 1})}},
    };
    struct Case {
        FoundFolder location;
        std::optional<Refusal> refusal;
    };
    // The search goes up from the folder and the first match decides. Folder 13 meets the allowed
    // 12 before the tree 10 and passes; 23 meets the tree 22 before the allowed 21 and is refused.
    // Folder 21 is allowed, yet refused because it holds 22. The refusal names the protected
    // folder, so 11 reports "folder 10", and its last field is true when that folder lies inside
    // the chosen one.
    const Case cases[] = {
        {folderAt({1}, true), Refusal{ProtectedKind::DriveRoot, "folder 1", false}},
        {folderAt({99}, true),
         Refusal{ProtectedKind::DriveRoot, "folder 99", false}}, // a second drive's root
        {folderAt({3, 2, 1}), Refusal{ProtectedKind::Home, "folder 3", false}},
        {folderAt({4, 3, 2, 1}), Refusal{ProtectedKind::UserFolder, "folder 4", false}},
        {folderAt({6, 5, 3, 2, 1}), std::nullopt}, // the user's own temporary folder
        {folderAt({40, 3, 2, 1}), std::nullopt},   // anything else in a profile
        {folderAt({10, 1}), Refusal{ProtectedKind::System, "folder 10", false}},
        {folderAt({11, 10, 1}), Refusal{ProtectedKind::System, "folder 10", false}},
        {folderAt({12, 10, 1}), std::nullopt},
        {folderAt({13, 12, 10, 1}), std::nullopt},
        {folderAt({21, 20, 1}), Refusal{ProtectedKind::System, "folder 22", true}},
        {folderAt({23, 22, 21, 20, 1}),
         Refusal{ProtectedKind::System, "folder 22", false}}, // the nearest decides
        {folderAt({30, 1}), Refusal{ProtectedKind::System, "folder 31", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf(c.location, places), c.refusal) << c.location.path;
    }
}

TEST(RefusalTest, HoldingAProtectedFolderAtAnyDepthIsRefused) {
    const FoundPlaces places{
        .trees = {}, .allowed = {}, .held = {{ProtectedKind::UserFolder, folderAt({4, 3, 2, 1})}}};
    // These folders are given without their parents, so the answer can only come from finding them
    // in the chain of the protected folder: 3 is one level above it, 2 is two.
    for (const std::uint64_t holder : {3u, 2u}) {
        EXPECT_EQ(refusalOf(folderAt({holder}), places),
                  (Refusal{ProtectedKind::UserFolder, "folder 4", true}))
            << holder;
    }
    // Folder 5 shares the parents 3, 2 and 1 with the protected folder, but common parents alone
    // are no reason to refuse.
    EXPECT_EQ(refusalOf(folderAt({5, 3, 2, 1}), places), std::nullopt) << "beside it";
    // An empty chain means the identity is not known. It is refused as a system folder under its
    // own path, since a comparison that finds nothing would otherwise let it through.
    EXPECT_EQ(refusalOf(FoundFolder{.path = "X:\\unknown", .chain = {}}, places),
              (Refusal{ProtectedKind::System, "X:\\unknown", false}))
        << "a folder that cannot be told from a protected one";
}

TEST(JunkRulesTest, OnlyADriveWithItsRootOrANetworkShareIsAnAbsolutePath) {
    // Either kind of slash is accepted, as is a drive letter in lower case.
    for (const char* value :
         {"C:\\", "C:\\Windows", "d:/temp", "\\\\server\\share\\temp", "//server/share"}) {
        EXPECT_TRUE(isAbsolutePath(value)) << value;
    }
    // C: and C:Temp depend on the current folder of that drive, \Temp and /tmp on the current
    // drive. Two backslashes alone name no server, and 1 is not a drive letter.
    for (const char* value :
         {"", ".", "Temp", "..\\Temp", "C:", "C:Temp", "\\Temp", "/tmp", "\\\\", "1:\\x"}) {
        EXPECT_FALSE(isAbsolutePath(value)) << value;
    }
    // Null is what the lookup gives for an unset variable, so callers can pass its result on
    // without a check of their own.
    EXPECT_FALSE(isAbsolutePath(nullptr));
}

TEST(WideTextTest, Utf8AndUtf16ConvertExactlyBothWays) {
    const std::string utf8 = "Données 日本語 emoji_😀";
    // wchar_t has 16 bits on Windows, so the emoji takes two units here and four bytes in UTF-8.
    // It checks that surrogate pairs are joined and split correctly.
    const std::wstring utf16 = L"Donn\u00e9es \u65e5\u672c\u8a9e emoji_\U0001F600";
    EXPECT_EQ(toWide(utf8), utf16);
    EXPECT_EQ(toUtf8(utf16), utf8);
    EXPECT_EQ(toWide(""), L"");
    EXPECT_EQ(toUtf8(L""), "");
}

TEST(WideTextTest, AnUnpairedSurrogateShowsAsTheReplacementCharacter) {
    const std::wstring name = {L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0xDC00)};
    // EF BF BD is U+FFFD in UTF-8. The literal is split because the b would otherwise be read as
    // another hex digit.
    EXPECT_EQ(toUtf8(name), "a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD");
}

TEST(WideTextTest, BytesThatAreNotUtf8ShowAsTheReplacementCharacter) {
    // Only the bad byte is replaced; the letters around it are kept.
    EXPECT_EQ(toWide("a\xFF"
                     "b"),
              L"a\uFFFDb");
}

TEST(WideTextTest, ExtendedPathsAreAbsoluteWithThePrefixOfTheirKind) {
    EXPECT_EQ(extendedPath("C:\\"), L"\\\\?\\C:\\");
    EXPECT_EQ(extendedPath("C:\\Users\\Zoë\\..\\x"), L"\\\\?\\C:\\Users\\x");
    EXPECT_EQ(extendedPath("C:/a/b"), L"\\\\?\\C:\\a\\b");
    EXPECT_EQ(extendedPath("\\\\server\\share\\f"), L"\\\\?\\UNC\\server\\share\\f");
    EXPECT_EQ(extendedPath("\\\\?\\C:\\already"), L"\\\\?\\C:\\already");
}

TEST(ShellRequestTest, AFolderIsExploredByItsUtf16Path) {
    // The folder itself is what the shell opens, so it goes in unquoted and without parameters,
    // even with a space in its name.
    const ShellRequest request = exploreFolderRequest("C:\\Données\\日本語 😀");
    EXPECT_EQ(request.verb, L"explore");
    EXPECT_EQ(request.file, L"C:\\Donn\u00e9es\\\u65e5\u672c\u8a9e \U0001F600");
    EXPECT_EQ(request.parameters, L"");
}

TEST(ShellRequestTest, AFileIsShownSelectedByExplorerWithItsQuotedPath) {
    // Here Explorer is the program to start and the path is only an argument, so it needs quotes
    // or the space in My Files would split it. The apostrophe passes through as it is, and a
    // Windows file name cannot contain a double quote that would end the quoting early.
    const ShellRequest request = selectFileRequest("C:\\My Files\\Zoë's film.mkv");
    EXPECT_EQ(request.verb, L"open");
    EXPECT_EQ(request.file, L"explorer.exe");
    EXPECT_EQ(request.parameters, L"/select,\"C:\\My Files\\Zo\u00eb's film.mkv\"");
}

} // namespace
