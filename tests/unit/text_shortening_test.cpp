/*
 * Checks the ways a long text is cut and marked with an ellipsis: to a limit in bytes, and to a
 * width given by a measuring function. Both must stay within the limit without splitting a UTF-8
 * character, so a result may come out shorter than the limit. The width tests use a measure of one
 * pixel per byte, which makes the expected cuts easy to work out by hand, and the last test counts
 * calls to the measure.
 */
#include "common/text_shortening.h"

#include <gtest/gtest.h>

namespace {

TEST(TextShorteningTest, KeepingTheEndCutsToExactlyTheLimit) {
    struct Case {
        std::size_t length, limit;
        bool cut;
    };
    // The pairs sit on both sides of the limit: 45 bytes in 45 stay whole, 46 are cut.
    for (const Case c : {Case{45, 45, false}, Case{46, 45, true}, Case{70, 70, false}, Case{71, 70, true},
                         Case{300, 70, true}, Case{0, 45, false}}) {
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) {
            // The repeating alphabet makes a cut that is off by one byte visible, which a run of
            // one letter would hide.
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

TEST(TextShorteningTest, CountsBytesNotCharacters) {
    // Counted in characters this path would just fit in 70. Counted in bytes it is 2 over, so 67
    // bytes are kept after the dots, from byte 72 - 67 = 5 on.
    const std::string path = "/home/\xc3\xa9t\xc3\xa9/" + std::string(60, 'x'); // 72 bytes, 70 characters
    EXPECT_EQ(shortenKeepingEnd(path, 70).size(), 70u);
    EXPECT_EQ(shortenKeepingEnd(path, 70), "..." + path.substr(5));
}

TEST(TextShorteningTest, NeverCutsInsideAMultiByteCharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string keepingEnd;
    };
    const std::string e = "\xC3\xA9";             // 2 bytes
    const std::string han = "\xE6\x97\xA5";       // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80"; // 4 bytes
    // A cut that lands inside a character moves forward to the next one. The 8 bytes of the third
    // case in a limit of 7 leave room for 4, but byte 4 is the second half of the first accented
    // letter, so the text resumes at byte 5 and only 6 bytes are shown. Below 3 the dots
    // themselves are cut.
    for (const Case& c : {
             Case{"/short", 10, "/short"},
             Case{"/abcdefghij", 8, "...fghij"},
             Case{"/x/" + e + "t" + e, 7, "...t" + e},
             Case{"/x/" + e + "t" + e, 6, "...t" + e},
             Case{han + han + han, 8, "..." + han},
             Case{emoji + emoji, 7, "..." + emoji},
             Case{emoji + emoji, 6, "..."},
             Case{"/abc", 2, ".."},
             Case{"/abc", 0, ""},
         }) {
        EXPECT_EQ(shortenKeepingEnd(c.text, c.limit), c.keepingEnd) << c.text << " in " << c.limit;
    }
}

// A measure in which every byte is one pixel wide, so the ellipsis takes 3
// and a cut inside a multi-byte character would fit where a whole one does not.
float byteWidth(std::string_view text) {
    return static_cast<float>(text.size());
}

TEST(TextShorteningTest, FittingToAWidthKeepsTheStartOrTheEndAndMarksTheCut) {
    struct Case {
        std::string text;
        float width;
        std::string keepingStart, keepingEnd;
    };
    const std::string han = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";    // three characters of 3 bytes
    const std::string mixed = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"; // characters of 1, 2, 3 and 4 bytes
    const std::string cut = std::string(ellipsis);
    // What remains after the ellipsis is filled with whole characters. The mixed text in 9 has 6
    // left: from the start 1 + 2 + 3 fit, from the end only the 4-byte one, since 4 + 3 is too
    // much. A width under 3 has no room even for the ellipsis and gives an empty text.
    for (const Case& c : {
             Case{"", 0, "", ""},
             Case{"abc", 3, "abc", "abc"},
             Case{"abcdef", 5, "ab" + cut, cut + "ef"},
             Case{"abcdef", 5.9f, "ab" + cut, cut + "ef"},
             Case{"abcdef", 3, cut, cut},
             Case{"abcdef", 2.9f, "", ""},
             Case{"abcdef", -1, "", ""},
             Case{han, 9, han, han},
             Case{han, 8, han.substr(0, 3) + cut, cut + han.substr(6)},
             Case{han, 5, cut, cut},
             Case{mixed, 9, mixed.substr(0, 6) + cut, cut + mixed.substr(6)},
             Case{mixed, 6, mixed.substr(0, 3) + cut, cut},
             Case{"a\nb" + std::string(20, 'c'), 6, "a\nb" + cut, cut + "ccc"},
         }) {
        EXPECT_EQ(fitKeepingStart(c.text, c.width, byteWidth), c.keepingStart) << c.text << " in " << c.width;
        EXPECT_EQ(fitKeepingEnd(c.text, c.width, byteWidth), c.keepingEnd) << c.text << " in " << c.width;
    }
}

TEST(TextShorteningTest, FittingALongTextMeasuresOnlyAFewCandidates) {
    const std::string text(4000, 'x');
    for (const auto& fit : {fitKeepingStart, fitKeepingEnd}) {
        // Starts again for each function, so each must keep within the bound on its own.
        int measured = 0;
        const TextWidth counting = [&measured](std::string_view shown) {
            ++measured;
            return byteWidth(shown);
        };
        EXPECT_EQ(fit(text, 1000, counting).size(), 1000u);
        // Twelve halvings cover 4096 candidates, so 14 leaves room for the whole text and one more
        // measure. Trying one length after another would take thousands.
        EXPECT_LE(measured, 14) << "one measure of the whole text and a binary search over 4000 characters";
    }
}

} // namespace
