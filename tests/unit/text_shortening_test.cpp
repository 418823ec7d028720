#include "views/text_shortening.h"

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

} // namespace
