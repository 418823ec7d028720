// How a folder is listed: which refusal moves a listing to the next method,
// and the last method, FindFirstFileExW, on a real folder beside the first.
#include "fixture_tree.h"
#include "platform/windows/folder_listing.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <windows.h>

namespace {

// Each row gives a method, the error it was refused with and the method expected to follow.
// ExtendedIds refused with ERROR_INVALID_LEVEL leads to Ids, and Ids refused with
// ERROR_NOT_SUPPORTED leads to Find. An empty `next` means the listing ends with that error.
TEST(FolderListingTest, OnlyAnUnknownWayOfListingMovesToTheNextMethod) {
    struct Case {
        ListingMethod method;
        unsigned long error;
        std::optional<ListingMethod> next;
    };
    const Case cases[] = {
        {ListingMethod::ExtendedIds, ERROR_INVALID_PARAMETER, ListingMethod::Ids},
        {ListingMethod::ExtendedIds, ERROR_INVALID_LEVEL, ListingMethod::Ids},
        {ListingMethod::ExtendedIds, ERROR_NOT_SUPPORTED, ListingMethod::Ids},
        {ListingMethod::ExtendedIds, ERROR_INVALID_FUNCTION, ListingMethod::Ids},
        {ListingMethod::ExtendedIds, ERROR_CALL_NOT_IMPLEMENTED, ListingMethod::Ids},
        {ListingMethod::Ids, ERROR_INVALID_PARAMETER, ListingMethod::Find},
        {ListingMethod::Ids, ERROR_NOT_SUPPORTED, ListingMethod::Find},
        {ListingMethod::Find, ERROR_NOT_SUPPORTED, std::nullopt}, // nothing after the last
        // About the folder, not the method: no other method would read it.
        {ListingMethod::ExtendedIds, ERROR_ACCESS_DENIED, std::nullopt},
        {ListingMethod::Ids, ERROR_ACCESS_DENIED, std::nullopt},
        {ListingMethod::Ids, ERROR_NETNAME_DELETED, std::nullopt},
        {ListingMethod::Ids, ERROR_FILE_CORRUPT, std::nullopt},
        {ListingMethod::Ids, ERROR_NO_MORE_FILES, std::nullopt},
    };
    for (const Case& c : cases) {
        // The method is cast because a scoped enum has no stream output of its own.
        EXPECT_EQ(methodAfterRefusal(c.method, c.error), c.next)
            << static_cast<int>(c.method) << " refused with " << c.error;
    }
}

// The file system's name decides only when FILE_SUPPORTS_HARD_LINKS is missing: exFAT with the
// flag may have links, exFAT without it may not. A name outside the FAT family, even an empty one,
// leaves links possible. The "fat" row holds the comparison to ignoring case.
TEST(FolderListingTest, OnlyAVolumeOfTheFatFamilyThatSaysSoRulesHardLinksOut) {
    struct Case {
        const wchar_t* fileSystem;
        unsigned long flags;
        bool links;
    };
    const Case cases[] = {
        {L"NTFS", FILE_SUPPORTS_HARD_LINKS | FILE_CASE_PRESERVED_NAMES, true},
        {L"ReFS", FILE_SUPPORTS_HARD_LINKS, true},
        {L"NTFS", FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK, true}, // as Wine reports its drives
        {L"FAT32", 0, false},
        {L"fat", FILE_CASE_PRESERVED_NAMES, false},
        {L"FAT16", 0, false},
        {L"exFAT", FILE_UNICODE_ON_DISK, false},
        {L"exFAT", FILE_SUPPORTS_HARD_LINKS, true}, // what the volume says wins
        {L"vboxsf", 0, true},
        {L"", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volumeMayHaveHardLinks(c.fileSystem, c.flags), c.links)
            << toUtf8(c.fileSystem) << " " << c.flags;
    }
}

// The fields are filled by position in listedWith. `size` and `allocated` have the same type, so
// swapping them here would still compile and mix up the two values.
struct Seen {
    bool directory = false;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    FileId fileId;
    std::int64_t written = 0;
};

// Every entry of the folder as `method` lists it, by name; whether the
// listing ran to its end is asked of `complete`.
std::map<std::wstring, Seen> listedWith(const std::string& folder, ListingMethod method, bool& complete) {
    FolderListing listing(extendedPath(folder) + L"\\", FolderListing::AtLink::Follow,
                          FolderListing::Keep::Closed, FolderListing::AccessTime::Moves, method);
    // An EXPECT, since the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(listing.opened());
    std::map<std::wstring, Seen> seen;
    ListedEntry entry;
    // One entry is reused for the whole listing, so the name is copied into a string of its own
    // before the next call overwrites it.
    while (listing.next(entry)) {
        EXPECT_TRUE(
            seen.emplace(std::wstring(entry.name), Seen{entry.attributes.directory, entry.size,
                                                        entry.allocated, entry.fileId, entry.times.written})
                .second)
            << toUtf8(entry.name) << " listed twice";
    }
    // `next` returns false at the end and after a failure alike; only `failed`, asked after the
    // loop, tells the two apart.
    complete = !listing.failed();
    return seen;
}

TEST(FolderListingTest, FindListsWhatTheIdListingListsWithSizesAndTimesButNoIds) {
    FixtureTree tree;
    tree.file("empty.txt", 0);
    tree.file("Zoë 日本語.bin", 70'000);
    // More than 32 bits can hold: a listing that dropped the high half of the size would report
    // 705,032,704 bytes.
    tree.file("large.iso", 5'000'000'000);
    tree.folder("inner");
    tree.file("inner/below.txt", 3); // not listed: only the folder's own entries

    bool idsComplete = false;
    const auto byIds = listedWith(tree.path(), ListingMethod::ExtendedIds, idsComplete);
    bool foundComplete = false;
    const auto byFind = listedWith(tree.path(), ListingMethod::Find, foundComplete);
    EXPECT_TRUE(idsComplete);
    EXPECT_TRUE(foundComplete) << "a folder listed by its name is read whole, not unreadable";

    ASSERT_EQ(byFind.size(), 4u);
    // Equal counts, with each name of `byFind` looked up in `byIds` below, prove that both
    // listings hold the same names.
    ASSERT_EQ(byIds.size(), byFind.size());
    for (const auto& [name, found] : byFind) {
        SCOPED_TRACE(toUtf8(name));
        const auto listed = byIds.find(name);
        ASSERT_NE(listed, byIds.end());
        EXPECT_EQ(found.directory, listed->second.directory);
        EXPECT_EQ(found.size, listed->second.size);
        // WIN32_FIND_DATAW has no field for allocated space, so the value is checked against the
        // entry's own size and not against the id listing.
        EXPECT_EQ(found.allocated, found.size) << "the size stands for what it takes up";
        EXPECT_EQ(found.written, listed->second.written);
        EXPECT_FALSE(found.fileId.known());
        EXPECT_TRUE(listed->second.fileId.known());
    }
    EXPECT_EQ(byFind.at(L"large.iso").size, 5'000'000'000u);
    EXPECT_TRUE(byFind.at(L"inner").directory);
}

// An empty map could also come from a listing that broke off, so completeness is checked as well.
// The "." and ".." entries that FindFirstFileExW reports must not show up as entries.
TEST(FolderListingTest, FindListsAnEmptyFolderAsComplete) {
    FixtureTree tree;
    tree.folder("empty");
    bool complete = false;
    EXPECT_TRUE(listedWith(tree.pathOf("empty"), ListingMethod::Find, complete).empty());
    EXPECT_TRUE(complete);
}

} // namespace
