// A folder's packed file records: what goes in comes back, byte for byte,
// whatever the size or the name; removing some keeps the rest in order.
#include "scan/folder_order.h"
#include "scan/scan_records.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Stored {
    std::string name;
    std::uint64_t size;
    std::uint64_t allocated;
    CategoryId category;
    // Compares all four fields, so comparing two lists also checks sizes, category and order.
    bool operator==(const Stored&) const = default;
};

// Records are reached by offset, not by index: the walk starts at 0, next() gives the following
// offset and end() lies past the last record. With no records end() is 0 and the loop does not
// run.
std::vector<Stored> readBack(const FolderFiles& files) {
    std::vector<Stored> records;
    for (std::size_t at = 0; at < files.end(); at = files.next(at)) {
        const FileRecord record = files.at(at);
        // The name is copied into a string of its own, so the result stays valid after the packed
        // records change or go away.
        records.push_back({std::string(record.name), record.size, record.allocated, record.category});
    }
    return records;
}

FolderFiles filesOf(const std::vector<Stored>& records) {
    FolderFiles files;
    for (const Stored& record : records) {
        files.add(record.name, record.size, record.allocated, record.category);
    }
    return files;
}

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// Sizes at every length of their encoding, on disk larger or smaller than
// as read, and names with bytes of every kind.
const std::vector<Stored> assorted{
    {"empty.txt", 0, 0, CategoryId::Other},
    {"a", 127, 4096, CategoryId::Document},
    {"b", 128, 127, CategoryId::Media},
    {"\xE6\x97\xA5\xE6\x9C\xAC.mkv", 16383, 16384, CategoryId::Media},
    {"c", 16384, 0, CategoryId::Junk},
    {"\xFF\xFE not UTF-8 \x01\x7F", 4294967296, largest, CategoryId::Application},
    {"largest", largest, largest - 1, CategoryId::Other},
    {"next to largest", largest - 1, 1, CategoryId::Junk},
    {std::string(255, 'n'), 1u << 31, 1u << 31, CategoryId::Document},
};

TEST(FolderFilesTest, EachRecordComesBackAsItWasAddedInOrder) {
    const FolderFiles files = filesOf(assorted);
    EXPECT_EQ(files.count(), assorted.size());
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(readBack(files), assorted);
}

TEST(FolderFilesTest, NoRecordsHaveNoOffsets) {
    const FolderFiles files;
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(files.end(), 0u);
    EXPECT_TRUE(readBack(files).empty());
}

TEST(FolderFilesTest, RemovingByPlaceKeepsTheOthersInOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> places;
        std::vector<std::size_t> kept; // indices into `assorted`
    };
    // Places count from 0 in the list as it was before the call, in any order. Taking out {6, 1,
    // 3} one after another would shift the later places and remove the wrong record; here 0, 2, 4,
    // 5, 7 and 8 must remain. Repeated places and places past the end have no further effect.
    for (const Case& c : {
             Case{"none", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             Case{"the first", {0}, {1, 2, 3, 4, 5, 6, 7, 8}},
             Case{"the last", {8}, {0, 1, 2, 3, 4, 5, 6, 7}},
             Case{"some, unsorted", {6, 1, 3}, {0, 2, 4, 5, 7, 8}},
             Case{"one given twice", {2, 2}, {0, 1, 3, 4, 5, 6, 7, 8}},
             Case{"past the last", {9, 100}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             Case{"all", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
         }) {
        FolderFiles files = filesOf(assorted);
        files.removeAt(c.places);
        std::vector<Stored> expected;
        for (const std::size_t i : c.kept) {
            expected.push_back(assorted[i]);
        }
        EXPECT_EQ(readBack(files), expected) << c.what;
        EXPECT_EQ(files.count(), expected.size()) << c.what;
        // Adding a record afterwards shows that the shortened block still knows where it ends,
        // even when every record was removed.
        files.add("after", 5, 4096, CategoryId::Media);
        EXPECT_EQ(readBack(files).back(), (Stored{"after", 5, 4096, CategoryId::Media})) << c.what;
    }
}

// Two holders of the same records: whichever changes, the other reads what
// was shared, and either may go first (the sanitizers see a block freed
// twice, too early or never).
TEST(FolderFilesTest, ASharedBlockIsMadeOnesOwnBeforeAnyChange) {
    const Stored added{"added", 7, 4096, CategoryId::Media};
    std::vector<Stored> withoutFirst(assorted.begin() + 1, assorted.end());
    std::vector<Stored> withAdded = assorted;
    withAdded.push_back(added);
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the case that adds a
        // record repeats the values of `added`, and the two must stay the same.
        void (*change)(FolderFiles&);
        const std::vector<Stored>& changed;
    };
    for (const Case& c : {
             Case{"a record added", [](FolderFiles& f) { f.add("added", 7, 4096, CategoryId::Media); },
                  withAdded},
             Case{"a record removed", [](FolderFiles& f) { f.removeAt({0}); }, withoutFirst},
             Case{"shrunk", [](FolderFiles& f) { f.shrink(); }, assorted},
         }) {
        // Both holders take a turn at making the change, since neither may rely on being the
        // original.
        for (const bool changeTheFirst : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (changeTheFirst ? " in the first" : " in the share"));
            FolderFiles first = filesOf(assorted); // with room to spare: never shrunk
            FolderFiles second = first.share();
            c.change(changeTheFirst ? first : second);
            EXPECT_EQ(readBack(changeTheFirst ? first : second), c.changed);
            EXPECT_EQ(readBack(changeTheFirst ? second : first), assorted);
            (changeTheFirst ? first : second) = FolderFiles{};
            // Read again after the changed holder has let go, which would show a block that was
            // freed while still in use.
            EXPECT_EQ(readBack(changeTheFirst ? second : first), assorted);
        }
    }
}

TEST(FolderFilesTest, TheLastHolderOfASharedBlockChangesItInPlace) {
    // Held by pointer so that the original holder can be destroyed in the middle of the test.
    auto first = std::make_unique<FolderFiles>(filesOf(assorted));
    FolderFiles second = first->share();
    FolderFiles third = second.share();
    first.reset();
    third = FolderFiles{};
    // The name points into the packed block, so an unchanged address after the removal means no
    // new block was made. Record 0 is the one to watch, as removing place 1 does not move it.
    const char* before = second.at(0).name.data();
    second.removeAt({1});
    EXPECT_EQ(second.at(0).name.data(), before) << "no copy once no other holder is left";
    EXPECT_EQ(readBack(second).front(), assorted.front());
    EXPECT_EQ(second.count(), assorted.size() - 1);
}

TEST(FolderFilesTest, AFoldersFilesComeLargestFirstByEitherFigureAndEqualSizesInListingOrder) {
    FolderNode folder;
    EXPECT_TRUE(filesLargestFirst(folder).empty()) << "no records kept";
    folder.files = filesOf({{"small", 1, 4096, CategoryId::Other},
                            {"tie first", 300, 4096, CategoryId::Other},
                            {"big", 5000, 8192, CategoryId::Other},
                            {"tie second", 300, 4096, CategoryId::Other},
                            {"sparse", 90000, 0, CategoryId::Other}});
    const auto names = [&](SizeKind kind) {
        std::vector<std::string> shown;
        // The result holds offsets in sorted order, ready for files.at(), and not places in the
        // list.
        for (const std::size_t at : filesLargestFirst(folder, kind)) {
            shown.emplace_back(folder.files.at(at).name);
        }
        return shown;
    };
    EXPECT_EQ(names(SizeKind::Apparent),
              (std::vector<std::string>{"sparse", "big", "tie first", "tie second", "small"}));
    // On disk "big" leads with 8192. The next three all take 4096 and so keep their listing order,
    // which puts "small" before the ties, and "sparse" comes last with 0 although it is the
    // largest by apparent size.
    EXPECT_EQ(names(SizeKind::OnDisk),
              (std::vector<std::string>{"big", "small", "tie first", "tie second", "sparse"}));
}

} // namespace
