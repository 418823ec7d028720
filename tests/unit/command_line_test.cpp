#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowArgumentsTest, AnswersHelpAndVersionAndOpensTheWindowOtherwise) {
    struct Case {
        std::vector<std::string> arguments;
        bool help, version;
    };
    for (const Case& c : {
             Case{{}, false, false},
             Case{{"--help"}, true, false},
             Case{{"-h"}, true, false},
             Case{{"--version"}, false, true},
             Case{{"/home", "--version"}, false, true},
             Case{{"--", "--help"}, false, false},
             Case{{"--helpx", "-version"}, false, false},
         }) {
        const WindowOptions options = parseWindowArguments(c.arguments);
        EXPECT_EQ(options.help, c.help) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.version, c.version) << testing::PrintToString(c.arguments);
    }
}

} // namespace
