/*
 * Checks how the window program's arguments become options, and that the choice of a scan root
 * consults the real file system. Both functions report trouble as text, in `error` or `notice`, so
 * the tests compare that text with the empty string.
 */
#include "app/command_line.h"
#include "fixture_tree.h"
#include "platform/volume.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(WindowArgumentsTest, TakesOneFolderOrAnswersHelpAndVersion) {
    struct Case {
        std::vector<std::string> arguments;
        bool help, version;
        std::string path;
    };
    for (const Case& c : {
             // Fields in order: arguments, help, version, path. After "--" even "--help" is a
             // path, and a lone "-" is one as well.
             Case{{}, false, false, ""},
             Case{{"--help"}, true, false, ""},
             Case{{"-h"}, true, false, ""},
             Case{{"--version"}, false, true, ""},
             Case{{"/home", "--version"}, false, true, "/home"},
             Case{{"/srv/data"}, false, false, "/srv/data"},
             Case{{"--", "--help"}, false, false, "--help"},
             Case{{"-"}, false, false, "-"},
         }) {
        const WindowOptions options = parseWindowArguments(c.arguments);
        EXPECT_EQ(options.error, "") << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.help, c.help) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.version, c.version) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.path, c.path) << testing::PrintToString(c.arguments);
    }
    // An unknown long option, a long option with one dash, and two folders. The wording of the
    // complaint is left open here.
    for (const auto& bad : std::vector<std::vector<std::string>>{{"--helpx"}, {"-version"}, {"/a", "/b"}}) {
        EXPECT_NE(parseWindowArguments(bad).error, "") << testing::PrintToString(bad);
    }
}

TEST(ScanRootTest, TheRealCheckRefusesWhatIsNoFolder) {
    FixtureTree tree;
    const std::string file = tree.file("plain.txt", 3);
    EXPECT_EQ(chooseScanRoot(tree.path()).path, tree.path());
    EXPECT_NE(chooseScanRoot(file).notice, "");
    EXPECT_NE(chooseScanRoot(tree.pathOf("missing")).notice, "");
}

} // namespace
