#include "common/text_shortening.h"

#include <gtest/gtest.h>

namespace {

TEST(TextShorteningTest, KeepingTheEndCutsToExactlyTheLimit) {
    struct Case {
        std::size_t length, limit;
        bool cut;
    };
    for (const Case c : {Case{45, 45, false}, Case{46, 45, true}, Case{70, 70, false}, Case{71, 70, true},
                         Case{300, 70, true}, Case{0, 45, false}}) {
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) {
            text.push_back(static_cast<char>('a' + i % 26));
        }
        const std::string shown = shortenKeepingEnd(text, c.limit);
        if (c.cut) {
            EXPECT_EQ(shown, "..." + text.substr(text.size() - (c.limit - 3))) << c.length;
            EXPECT_EQ(shown.size(), c.limit);
        } else {
            EXPECT_EQ(shown, text) << c.length;
        }
    }
}

TEST(TextShorteningTest, KeepingTheStartEndsInTwoDots) {
    EXPECT_EQ(shortenKeepingStart("Program Files (x86)", 20), "Program Files (x86)");
    EXPECT_EQ(shortenKeepingStart("Program Files (x86)!!", 20), "Program Files (x86..");
}

TEST(TextShorteningTest, CountsBytesNotCharacters) {
    const std::string path = "/home/\xc3\xa9t\xc3\xa9/" + std::string(60, 'x'); // 72 bytes, 70 characters
    EXPECT_EQ(shortenKeepingEnd(path, 70).size(), 70u);
    EXPECT_EQ(shortenKeepingEnd(path, 70), "..." + path.substr(5));
}

TEST(TextShorteningTest, NeverCutsInsideAMultiByteCharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string keepingEnd, keepingStart;
    };
    const std::string e = "\xC3\xA9";             // 2 bytes
    const std::string han = "\xE6\x97\xA5";       // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80"; // 4 bytes
    for (const Case& c : {
             Case{"/short", 10, "/short", "/short"},
             Case{"/abcdefghij", 8, "...fghij", "/abcde.."},
             Case{"/x/" + e + "t" + e, 7, "...t" + e, "/x/" + e + ".."},
             Case{"/x/" + e + "t" + e, 6, "...t" + e, "/x/.."},
             Case{han + han + han, 8, "..." + han, han + han + ".."},
             Case{emoji + emoji, 7, "..." + emoji, emoji + ".."},
             Case{emoji + emoji, 6, "...", emoji + ".."},
             Case{"/abc", 2, "..", ".."},
             Case{"/abc", 0, "", ""},
         }) {
        EXPECT_EQ(shortenKeepingEnd(c.text, c.limit), c.keepingEnd) << c.text << " in " << c.limit;
        EXPECT_EQ(shortenKeepingStart(c.text, c.limit), c.keepingStart) << c.text << " in " << c.limit;
    }
}

} // namespace
