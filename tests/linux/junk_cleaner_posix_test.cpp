// The junk cleaner with what only Linux has: a child process holding a
// file, HOME, and /tmp as the fallback of TEMP.
#include "fixture_tree.h"
#include "junk_cleaner_fixture.h"
#include "process_fixtures.h"
#include "scoped_environment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Row 1 is the user's temporary folder. The child comes before the cleaning and lives to the end
// of the test, as a file with no holder would go like the other two.
TEST(JunkCleanerTest, AFileHeldOpenSurvivesTheRestGoesAndTheRowKeepsItsTickWithTheReason) {
    FourLocations fixture;
    const std::string held = fixture.scratch.file("temp/app/held.lock", 700);
    fixture.scratch.file("temp/app/stale.tmp", 800);
    fixture.scratch.file("temp/other.tmp", 900);
    ChildHoldingFile child(held, ChildHoldingFile::Hold::Open);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {1});

    // The kept file's 700 bytes are not part of the size, so a size of zero does not clear the
    // tick; the one kept entry decides that.
    EXPECT_EQ(cleaner.junkLocations[1].size, 0u);
    EXPECT_EQ(cleaner.junkLocations[1].kept, (KeptEntries{.filesInUse = 1}));
    EXPECT_EQ(cleaner.junkSelected[1], 1) << "only a location left empty loses its tick";
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(fixture.paths.userTemp + "/app/stale.tmp"));
    EXPECT_FALSE(fs::exists(fixture.paths.userTemp + "/other.tmp"));
}

TEST(JunkCleanerTest, ATempFolderResolvingToHomeIsRefusedShownResolvedAndNeverCounted) {
    FourLocations fixture;
    const std::string home = fixture.scratch.folder("home");
    const std::string kept = fixture.scratch.filledFile("home/document.odt", 8192);
    fixture.paths.userTemp = fixture.scratch.pathOf("temp-to-home");
    fs::create_directory_symlink(home, fixture.paths.userTemp);
    JunkCleaner cleaner = fixture.cleaner();
    // Names only the scratch home as protected, so the result does not depend on the machine's
    // real folders. The lambda refers to `home`, which has to outlive the cleaner.
    cleaner.findProtectedPlaces = [&] { return ProtectedPlaces{.held = {{home, ProtectedKind::Home}}}; };
    cleanRows(cleaner, {1}); // ticked by hand after the measuring refused it, as no checkbox could

    EXPECT_TRUE(fs::exists(kept));
    const JunkLocation& row = cleaner.junkLocations[1];
    EXPECT_EQ(row.path, home) << "the row shows the folder the link leads to";
    ASSERT_TRUE(row.refusal.has_value());
    // `holds` is false because the link leads to the protected folder itself, not to one that has
    // it somewhere below.
    EXPECT_EQ(*row.refusal, (Refusal{.kind = ProtectedKind::Home, .folder = home, .holds = false}));
    EXPECT_EQ(row.size, 0u);
    EXPECT_EQ(cleaner.junkSelected[1], 0);
    EXPECT_FALSE(row.cleaned);
    // Ticks the row again after the cleaning cleared it; without a tick the sum would be zero
    // anyway and prove nothing about the refusal.
    cleaner.junkSelected[1] = 1;
    EXPECT_EQ(selectedJunkBytes(cleaner), 0u) << "a refused row counts nothing";
}

TEST(JunkCleanerTest, ARelativeTempIsNotTakenForTheUsersTemporaryFolder) {
    ScopedEnvironment tmpdir("TMPDIR", std::nullopt);
    ScopedEnvironment temp("TEMP", ".");
    JunkCleaner cleaner; // its folders from the environment, as the program builds them
    buildJunkLocations(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].path, "/tmp") << "never the folder the program was started from";
}

} // namespace
