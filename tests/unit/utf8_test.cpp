/*
 * Checks how UTF-8 is read and made fit to show: replacing what should not reach the screen with
 * question marks, telling valid text from invalid, and decoding the sequence at the start of a
 * text. The three differ in what they accept, as a bidi override is valid UTF-8 and yet is not
 * printed. The cases lie close to the borders of each forbidden range, where a wrong comparison
 * would show.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PrintableTest, ControlsBidiControlsAndBytesThatAreNotUtf8BecomeQuestionMarks) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // A well-formed but unwanted character becomes one mark, while malformed input gets one mark
    // per byte: the overlong, surrogate and too high sequences have 3 + 3 + 4 bytes and give ten.
    // The C0 text needs its length of 12 because it contains a zero byte. Some literals are split
    // so that a following b or 6 is not read as part of the hex escape.
    const Case cases[] = {
        {"plain ASCII", "/data/file.txt", "/data/file.txt"},
        {"UTF-8 of two, three and four bytes", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"C0 controls and DEL", std::string("a\x1b[2Jb\x07\x7f\n\t\0c", 12), "a?[2Jb?????c"},
        {"C1 controls, encoded",
         "a\xc2\x85"
         "b\xc2\x9b"
         "6nc\xc2\x9f",
         "a?b?6nc?"},
        {"C1 controls as raw bytes",
         "a\x9b"
         "6n\x85",
         "a?6n?"},
        {"the last printable before and first after the C1 range", "\x7e\xc2\xa0", "\x7e\xc2\xa0"},
        {"bidi embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
         "?????"},
        {"bidi isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "????"},
        {"bidi marks: left-to-right, right-to-left and Arabic letter", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
         "???"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a?b?"},
        {"neighbours of the bidi controls stay",
         "\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"a disguised extension", "evil\xe2\x80\xaetxt.exe", "evil?txt.exe"},
        {"stray and invalid bytes", "a\xff\xfe\x80\xc0\xafz", "a?????z"},
        {"a sequence cut short", "ab\xe2\x80", "ab??"},
        {"a sequence broken by ASCII", "\xe6\x97x", "??x"},
        {"overlong, surrogate and above U+10FFFF", "\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80", "??????????"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.what;
    }
}

TEST(PrintableTest, ValidUtf8IsTellingWellFormedTextFromTheRest) {
    // Here U+D7FF and U+10FFFF are the last values before the surrogates and at the very top. The
    // tab and the bidi override count as valid although printable replaces them.
    for (const std::string valid :
         {"", "plain", "caf\xc3\xa9", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf", "tab\tx", "\xe2\x80\xae"}) {
        EXPECT_TRUE(isValidUtf8(valid)) << testing::PrintToString(valid);
    }
    // Covers stray bytes, an overlong form, a surrogate, a value above U+10FFFF and sequences that
    // end too early.
    for (const std::string invalid : {"\xff", "a\x80", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                      "\xe2\x80", "\xf0\x9f\x98"}) {
        EXPECT_FALSE(isValidUtf8(invalid)) << testing::PrintToString(invalid);
    }
}

TEST(Utf8SequenceTest, ReadsTheLengthAndCodePointOfTheSequenceAtTheStart) {
    struct Case {
        std::string text;
        std::size_t length;
        char32_t codePoint;
    };
    // The second text goes on after its sequence, so the length must be that of the first
    // character and not of the whole text.
    const Case cases[] = {
        {"a", 1, U'a'},
        {"\xc3\xa9x", 2, U'\u00e9'},
        {"\xe2\x80\x8e", 3, U'\u200e'},
        {"\xf0\x9f\x98\x80", 4, U'\U0001f600'},
        {"\xf4\x8f\xbf\xbf", 4, U'\U0010ffff'},
    };
    for (const Case& c : cases) {
        char32_t codePoint = 0;
        EXPECT_EQ(utf8SequenceAt(c.text, codePoint), c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(codePoint, c.codePoint) << testing::PrintToString(c.text);
    }
    // A length of 0 reports failure. C1 BF and E0 9F BF are overlong: their values would fit in
    // one and two bytes.
    for (const std::string bad : {"", "\x80", "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                  "\xf0\x9f\x98", "\xe6x\xa5"}) {
        char32_t codePoint = 0;
        EXPECT_EQ(utf8SequenceAt(bad, codePoint), 0u) << testing::PrintToString(bad);
    }
}

} // namespace
