// Font files read from their bytes: tiny fonts built here, table by table.
#include "platform/windows/font_files.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

using FontBytes = std::vector<unsigned char>;

void putU16(FontBytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<unsigned char>(value >> 8));
    bytes.push_back(static_cast<unsigned char>(value));
}

void putU32(FontBytes& bytes, std::uint32_t value) {
    putU16(bytes, value >> 16);
    putU16(bytes, value & 0xFFFF);
}

// A format 4 map: 'A'-'C' to glyphs 1-3 by a delta; 'a'-'c' through the
// glyph array to 4, 0 (none) and 9 (past the font's 8 glyphs); U+FFFF to
// glyph 0, as every such map ends.
FontBytes format4Map() {
    FontBytes map;
    for (std::uint32_t value :
         {4, 0, 0, 6, 0, 0, 0}) { // format, length, language, 2 x segments, search hints
        putU16(map, value);
    }
    for (std::uint32_t value : {0x43, 0x63, 0xFFFF, 0, 0x41, 0x61, 0xFFFF}) { // ends, padding, starts
        putU16(map, value);
    }
    for (std::uint32_t value : {(1u - 0x41u) & 0xFFFF, 0u, 1u}) { // deltas
        putU16(map, value);
    }
    for (std::uint32_t value : {0, 4, 0}) { // range offsets: the second reaches the glyph array
        putU16(map, value);
    }
    for (std::uint32_t value : {4, 0, 9}) { // glyph array
        putU16(map, value);
    }
    return map;
}

// A format 12 map: 'A'-'B' to glyphs 1-2; U+4E00-U+4E05 to glyphs 0-5, the
// first of which is no glyph; U+1F600-U+1F6FF from glyph 5 on, of which only
// three fall inside the font's 8 glyphs.
FontBytes format12Map() {
    FontBytes map;
    putU16(map, 12);
    putU16(map, 0);
    putU32(map, 16 + 3 * 12);
    putU32(map, 0);
    putU32(map, 3);
    for (std::uint32_t value : {0x41, 0x42, 1, 0x4E00, 0x4E05, 0, 0x1F600, 0x1F6FF, 5}) {
        putU32(map, value);
    }
    return map;
}

// A character map table listing `maps` as (platform, encoding, map).
FontBytes characterMapTable(const std::vector<std::tuple<int, int, FontBytes>>& maps) {
    FontBytes table;
    putU16(table, 0);
    putU16(table, static_cast<std::uint32_t>(maps.size()));
    std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(maps.size());
    for (const auto& [platform, encoding, map] : maps) {
        putU16(table, platform);
        putU16(table, encoding);
        putU32(table, offset);
        offset += static_cast<std::uint32_t>(map.size());
    }
    for (const auto& [platform, encoding, map] : maps) {
        table.insert(table.end(), map.begin(), map.end());
    }
    return table;
}

// A TrueType face of 8 glyphs with the tables stb_truetype requires, its
// character map last so that the file ends with it. `at` is where the face
// starts in the file it goes into.
FontBytes face(const FontBytes& characterMap, std::uint32_t at = 0) {
    FontBytes maximumProfile;
    putU32(maximumProfile, 0x00005000);
    putU16(maximumProfile, 8);
    const std::vector<std::pair<const char*, FontBytes>> tables = {
        {"head", FontBytes(54)}, {"hhea", FontBytes(36)},  {"hmtx", FontBytes(4)}, {"loca", FontBytes(20)},
        {"glyf", FontBytes(4)},  {"maxp", maximumProfile}, {"cmap", characterMap}};
    FontBytes bytes;
    putU32(bytes, 0x00010000);
    putU16(bytes, static_cast<std::uint32_t>(tables.size()));
    putU16(bytes, 0);
    putU16(bytes, 0);
    putU16(bytes, 0);
    std::uint32_t offset = at + 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const auto& [tag, table] : tables) {
        bytes.insert(bytes.end(), tag, tag + 4);
        putU32(bytes, 0);
        putU32(bytes, offset);
        putU32(bytes, static_cast<std::uint32_t>(table.size()));
        offset += static_cast<std::uint32_t>(table.size());
    }
    for (const auto& [tag, table] : tables) {
        bytes.insert(bytes.end(), table.begin(), table.end());
    }
    return bytes;
}

TEST(FontFilesTest, FormatFourCoversWhatHasAGlyphInsideTheFont) {
    const auto faces = readFaceCoverage(face(characterMapTable({{3, 1, format4Map()}})));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0], (Coverage{{0x41, 0x43}, {0x61, 0x61}}));
    for (const auto& [codePoint, covered] : std::vector<std::pair<char32_t, bool>>{{0x40, false},
                                                                                   {0x41, true},
                                                                                   {0x43, true},
                                                                                   {0x44, false},
                                                                                   {0x61, true},
                                                                                   {0x62, false},
                                                                                   {0xFFFF, false}}) {
        EXPECT_EQ(covers(faces[0], codePoint), covered) << std::hex << std::uint32_t{codePoint};
    }
}

TEST(FontFilesTest, EachFaceOfACollectionIsReadFromItsLastUnicodeMap) {
    // stb_truetype draws with the last of the Unicode maps, here the format
    // 12 one, which lacks the 'C' the format 4 one has; a Macintosh map after
    // it is not a Unicode one.
    const FontBytes characterMap =
        characterMapTable({{3, 1, format4Map()},
                           {3, 10, format12Map()},
                           {1, 0, FontBytes{0, 6, 0, 12, 0, 0, 0, 0x43, 0, 1, 0, 3}}});
    FontBytes collection;
    putU32(collection, 0x74746366); // 'ttcf'
    putU32(collection, 0x00010000);
    putU32(collection, 2);
    putU32(collection, 20);
    putU32(collection, 0xFFFFFF00); // a face past the file's end
    const FontBytes first = face(characterMap, 20);
    collection.insert(collection.end(), first.begin(), first.end());

    const Coverage expected{{0x41, 0x42}, {0x4E01, 0x4E05}, {0x1F600, 0x1F602}};
    EXPECT_EQ(readFaceCoverage(collection), (std::vector<Coverage>{expected, {}}));
}

// Bytes that end where readable memory ends, so a read past them faults.
class BytesBeforeAGuardPage {
  public:
    BytesBeforeAGuardPage() {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        pageSize_ = system.dwPageSize;
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE, PAGE_NOACCESS));
        if (base_ != nullptr && VirtualAlloc(base_, pageSize_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            VirtualFree(base_, 0, MEM_RELEASE);
            base_ = nullptr;
        }
    }
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
    BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;
    ~BytesBeforeAGuardPage() {
        if (base_ != nullptr) {
            VirtualFree(base_, 0, MEM_RELEASE);
        }
    }

    bool ready() const { return base_ != nullptr; }
    std::span<const unsigned char> place(const unsigned char* bytes, std::size_t length) {
        unsigned char* at = base_ + pageSize_ - length;
        std::memcpy(at, bytes, length);
        return {at, length};
    }

  private:
    unsigned char* base_ = nullptr;
    std::size_t pageSize_ = 0;
};

TEST(FontFilesTest, AFileCutAtAnyByteIsNeverReadPastItsEndAndCoversNothing) {
    const FontBytes font = face(characterMapTable({{3, 1, format4Map()}, {3, 10, format12Map()}}));
    BytesBeforeAGuardPage memory;
    ASSERT_TRUE(memory.ready());
    EXPECT_FALSE(readFaceCoverage(memory.place(font.data(), font.size())).at(0).empty());
    for (std::size_t length = 0; length < font.size(); ++length) {
        for (const Coverage& faceCoverage : readFaceCoverage(memory.place(font.data(), length))) {
            EXPECT_TRUE(faceCoverage.empty()) << "cut after " << length << " bytes";
        }
    }
}

FontBytes patchedU16(FontBytes bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
    return bytes;
}

TEST(FontFilesTest, AMapClaimingMoreThanItsTableHoldsIsNeverReadPastItsEnd) {
    BytesBeforeAGuardPage memory;
    ASSERT_TRUE(memory.ready());
    const std::vector<std::pair<const char*, FontBytes>> cases = {
        {"encodings", patchedU16(characterMapTable({{3, 1, format4Map()}}), 2, 0x7FFF)},
        {"segments", characterMapTable({{3, 1, patchedU16(format4Map(), 6, 0xFFFE)}})},
        {"groups", characterMapTable({{3, 10, patchedU16(format12Map(), 12, 0x0100)}})},
        {"map offset", characterMapTable({{3, 10, FontBytes{0, 12}}})},
    };
    for (const auto& [what, characterMap] : cases) {
        const FontBytes font = face(characterMap);
        const auto faces = readFaceCoverage(memory.place(font.data(), font.size()));
        ASSERT_EQ(faces.size(), 1u) << what;
        EXPECT_TRUE(faces[0].empty()) << what;
    }
}

TEST(FontFilesTest, WindowsFallbackFacesComeFirstThenTheRestByNameAndNothingElse) {
    const std::vector<std::wstring> listed = {
        L"C:\\Windows\\Fonts\\zebra.otf",    L"C:\\Windows\\Fonts\\MSYH.TTC",
        L"C:\\Windows\\Fonts\\desktop.ini",  L"C:\\Users\\u\\Fonts\\Added.ttf",
        L"C:\\Windows\\Fonts\\segoeui.ttf",  L"C:\\Windows\\Fonts\\YuGothR.ttc",
        L"C:\\Windows\\Fonts\\arial.fon",    L"C:\\Windows\\Fonts\\able.TTF",
        L"C:\\Windows\\Fonts\\seguisym.ttf",
    };
    EXPECT_EQ(
        fontSearchOrder(listed),
        (std::vector<std::wstring>{L"C:\\Windows\\Fonts\\segoeui.ttf", L"C:\\Windows\\Fonts\\seguisym.ttf",
                                   L"C:\\Windows\\Fonts\\YuGothR.ttc", L"C:\\Windows\\Fonts\\MSYH.TTC",
                                   L"C:\\Windows\\Fonts\\able.TTF", L"C:\\Users\\u\\Fonts\\Added.ttf",
                                   L"C:\\Windows\\Fonts\\zebra.otf"}));
}

} // namespace
