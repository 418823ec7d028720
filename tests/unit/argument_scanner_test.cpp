// The command line's shape alone, with options of a made-up program: what
// the two programs' own tests cannot show, such as the exact complaints,
// what is left unread after a mistake and what reaches an option.
#include "common/argument_scanner.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Scanned {
    CommandArguments arguments;
    std::vector<std::string> taken; // "--name=value" for each option taken, in order
};

Scanned scan(const std::vector<std::string>& arguments) {
    Scanned scanned;
    const auto flag = [&scanned](const std::string& value) {
        scanned.taken.push_back("--flag=" + value);
        return std::string();
    };
    const auto word = [&scanned](const std::string& value) {
        scanned.taken.push_back("--word=" + value);
        return value == "bad" ? std::string("--word refuses 'bad'") : std::string();
    };
    scanArguments(arguments, {{"--flag", {}, flag}, {"--word", "a word", word}}, scanned.arguments);
    return scanned;
}

TEST(ArgumentScannerTest, ReadsUpToTheFirstMistakeAndSaysWhatItWas) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
        std::vector<std::string> taken;
        std::string path;
        bool help;
    };
    const Case cases[] = {
        {{"--flag", "--word", "x", "/p"}, "", {"--flag=", "--word=x"}, "/p", false},
        // A value is the next argument, whatever it looks like.
        {{"--word", "--help"}, "", {"--word=--help"}, "", false},
        {{"--word", "--", "--flag"}, "", {"--word=--", "--flag="}, "", false},
        // After "--" an option's name is a PATH; so is a lone "-" or an empty argument.
        {{"--", "--flag"}, "", {}, "--flag", false},
        {{"-"}, "", {}, "-", false},
        {{"", "-h"}, "", {}, "", true},
        {{"--word"}, "--word needs a word", {}, "", false},
        {{"--word", "bad", "--flag", "--help"}, "--word refuses 'bad'", {"--word=bad"}, "", false},
        {{"--frob", "--flag", "--help"}, "unknown option '--frob'", {}, "", false},
        {{"-x", "/p"}, "unknown option '-x'", {}, "", false},
        {{"/p", "/q", "--flag"}, "only one PATH may be given", {}, "/p", false},
        {{"", ""}, "only one PATH may be given", {}, "", false},
    };
    for (const Case& c : cases) {
        const Scanned scanned = scan(c.arguments);
        EXPECT_EQ(scanned.arguments.error, c.error) << testing::PrintToString(c.arguments);
        EXPECT_EQ(scanned.taken, c.taken) << testing::PrintToString(c.arguments);
        EXPECT_EQ(scanned.arguments.path, c.path) << testing::PrintToString(c.arguments);
        EXPECT_EQ(scanned.arguments.help, c.help) << testing::PrintToString(c.arguments);
        EXPECT_FALSE(scanned.arguments.version) << testing::PrintToString(c.arguments);
    }
}

} // namespace
