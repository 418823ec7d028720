// Which names HardLinks takes for one file, by the file's identity alone.
#include "scan/hard_links.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(HardLinksTest, NumbersThatDifferInTheirHighHalfOrTheirVolumeAreDifferentFiles) {
    FolderNode folder;
    std::uint32_t position = 0;
    // Each call hands out the next position, so the second name of `high` gets position 4 where
    // its first got 1, and claim() must still match the two by identity.
    const auto name = [&](FileIdentity identity) {
        const std::uint32_t at = position++;
        return FileName{.identity = identity,
                        .folder = &folder,
                        .size = 10,
                        .allocated = 4096,
                        .position = at,
                        .foldersBefore = 0,
                        .category = CategoryId::Other,
                        .place = at};
    };
    const FileIdentity low{.device = 1, .inode = 42, .inodeHigh = 0};
    const FileIdentity high{.device = 1, .inode = 42, .inodeHigh = 7};
    const FileIdentity otherVolume{.device = 2, .inode = 42, .inodeHigh = 0};
    // The 42 sits in the high half here and in the low half in `low`, so a comparison that merged
    // the halves would take the two for one file.
    const FileIdentity onlyHigh{.device = 1, .inode = 0, .inodeHigh = 42};

    HardLinks links;
    for (const FileIdentity& identity : {low, high, otherVolume, onlyHigh}) {
        EXPECT_TRUE(links.claim(name(identity))) << identity.device << " " << identity.inode << " "
                                                 << identity.inodeHigh << " is a file of its own";
    }
    EXPECT_FALSE(links.claim(name(high))) << "a second name of the same file";

    // Of the four files only `high` was claimed twice, so exactly one identity is expected back.
    std::vector<FileIdentity> takenBack;
    links.forEachTakenBack([&](const FileName& file) { takenBack.push_back(file.identity); });
    EXPECT_EQ(takenBack, std::vector<FileIdentity>{high});
}

} // namespace
