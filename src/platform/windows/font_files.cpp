#include "platform/windows/font_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

using Bytes = std::span<const unsigned char>;

// Whether `length` bytes from `offset` lie inside `within`; every read below
// is preceded by one of these.
bool fits(Bytes within, std::uint64_t offset, std::uint64_t length) {
    return offset <= within.size() && length <= within.size() - offset;
}

std::uint16_t u16(Bytes bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t u32(Bytes bytes, std::size_t at) {
    return std::uint32_t{u16(bytes, at)} << 16 | u16(bytes, at + 2);
}

constexpr std::uint32_t tag(const char (&name)[5]) {
    return std::uint32_t(name[0]) << 24 | std::uint32_t(name[1]) << 16 | std::uint32_t(name[2]) << 8 |
           std::uint32_t(name[3]);
}

constexpr char32_t lastCodePoint = 0x10FFFF;

// Adds code points first..last, which lie above every range already there.
void extend(Coverage& coverage, char32_t first, char32_t last) {
    if (!coverage.empty() && coverage.back().last + 1 == first) {
        coverage.back().last = last;
    } else {
        coverage.push_back({first, last});
    }
}

// Segment mapping to delta values; `table` is the character map table, which
// bounds every read. Glyphs are found as stb_truetype finds them, so what is
// covered here is what it draws. Its binary search needs the segments in
// order, which also keeps the work on a damaged map within the 65,536 code
// points a map of this format can name.
Coverage readFormat4(Bytes table, std::size_t at, std::uint32_t glyphCount) {
    if (!fits(table, at, 14)) {
        return {};
    }
    const std::size_t segments = u16(table, at + 6) / 2;
    const std::size_t ends = at + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t rangeOffsets = deltas + 2 * segments;
    if (!fits(table, at, 16 + 8 * segments)) {
        return {};
    }
    Coverage coverage;
    std::optional<char32_t> previousLast;
    for (std::size_t segment = 0; segment < segments; ++segment) {
        const char32_t first = u16(table, starts + 2 * segment);
        const char32_t last = u16(table, ends + 2 * segment);
        if (first > last || (previousLast && first <= *previousLast)) {
            return {};
        }
        previousLast = last;
        const std::uint16_t delta = u16(table, deltas + 2 * segment);
        const std::size_t rangeOffset = rangeOffsets + 2 * segment;
        const std::uint16_t offset = u16(table, rangeOffset);
        for (char32_t codePoint = first; codePoint <= last; ++codePoint) {
            std::uint16_t glyph = 0;
            if (offset == 0) {
                glyph = static_cast<std::uint16_t>(codePoint + delta);
            } else {
                // stb_truetype leaves the delta off glyphs found this way.
                const std::size_t glyphAt = rangeOffset + offset + 2 * (codePoint - first);
                if (!fits(table, glyphAt, 2)) {
                    break;
                }
                glyph = u16(table, glyphAt);
            }
            if (glyph != 0 && glyph < glyphCount) {
                extend(coverage, codePoint, codePoint);
            }
        }
    }
    return coverage;
}

// Groups of code points mapped to consecutive glyphs (format 12) or all to
// one glyph (format 13), in order as stb_truetype's binary search needs them.
Coverage readGroups(Bytes table, std::size_t at, std::uint32_t glyphCount, bool oneGlyphPerGroup) {
    if (!fits(table, at, 16)) {
        return {};
    }
    const std::uint32_t groups = u32(table, at + 12);
    if (!fits(table, at + 16, std::uint64_t{groups} * 12)) {
        return {};
    }
    Coverage coverage;
    std::optional<std::uint64_t> previousLast;
    for (std::size_t group = at + 16; group < at + 16 + std::size_t{groups} * 12; group += 12) {
        const std::uint64_t start = u32(table, group);
        const std::uint64_t end = u32(table, group + 4);
        const std::uint64_t startGlyph = u32(table, group + 8);
        if (start > end || end > lastCodePoint || (previousLast && start <= *previousLast)) {
            return {};
        }
        previousLast = end;
        if (startGlyph >= glyphCount || (oneGlyphPerGroup && startGlyph == 0)) {
            continue;
        }
        const std::uint64_t first = startGlyph == 0 ? start + 1 : start; // glyph 0 is no glyph
        const std::uint64_t last =
            oneGlyphPerGroup ? end : std::min(end, start + (glyphCount - 1 - startGlyph));
        if (first <= last) {
            extend(coverage, static_cast<char32_t>(first), static_cast<char32_t>(last));
        }
    }
    return coverage;
}

struct TableRecord {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The coverage of the face whose table directory starts at `face`.
Coverage readFace(Bytes file, std::size_t face) {
    if (!fits(file, face, 12)) {
        return {};
    }
    const std::size_t tableCount = u16(file, face + 4);
    if (!fits(file, face + 12, 16 * tableCount)) {
        return {};
    }
    std::optional<TableRecord> cmap, head, hhea, hmtx, glyf, loca, cff, maxp;
    const std::pair<std::uint32_t, std::optional<TableRecord>*> wanted[] = {
        {tag("cmap"), &cmap}, {tag("head"), &head}, {tag("hhea"), &hhea}, {tag("hmtx"), &hmtx},
        {tag("glyf"), &glyf}, {tag("loca"), &loca}, {tag("CFF "), &cff},  {tag("maxp"), &maxp}};
    for (std::size_t record = face + 12; record < face + 12 + 16 * tableCount; record += 16) {
        const TableRecord table{u32(file, record + 8), u32(file, record + 12)};
        // A table cut off by the file's end marks a truncated file, which
        // stb_truetype would read past.
        if (!fits(file, table.offset, table.length)) {
            return {};
        }
        for (const auto& [name, found] : wanted) {
            if (u32(file, record) == name && !*found) {
                *found = table;
            }
        }
    }
    // The tables stb_truetype requires, at least as long as it reads them.
    if (!cmap || !head || head->length < 54 || !hhea || hhea->length < 36 || !hmtx ||
        !(glyf ? loca.has_value() : cff.has_value()) || (maxp && maxp->length < 6)) {
        return {};
    }
    const std::uint32_t glyphCount = maxp ? u16(file, maxp->offset + 4) : 0xFFFF;
    const Bytes table = file.subspan(cmap->offset, cmap->length);
    if (!fits(table, 0, 4)) {
        return {};
    }
    const std::size_t encodings = u16(table, 2);
    if (!fits(table, 4, 8 * encodings)) {
        return {};
    }
    // stb_truetype draws with the last Unicode map the table lists, so the
    // same one tells what it can draw.
    std::optional<std::size_t> chosen;
    for (std::size_t record = 4; record < 4 + 8 * encodings; record += 8) {
        const std::uint16_t platform = u16(table, record);
        const std::uint16_t encoding = u16(table, record + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            chosen = u32(table, record + 4);
        }
    }
    if (!chosen || !fits(table, *chosen, 2)) {
        return {};
    }
    switch (u16(table, *chosen)) {
    case 4:
        return readFormat4(table, *chosen, glyphCount);
    case 12:
        return readGroups(table, *chosen, glyphCount, false);
    case 13:
        return readGroups(table, *chosen, glyphCount, true);
    default:
        // Formats 0 and 6, the byte and trimmed maps of old Macintosh fonts,
        // are left out; stb_truetype reads no other.
        return {};
    }
}

bool isFaceVersion(std::uint32_t version) {
    return version == 0x00010000 || version == tag("OTTO") || version == tag("true") ||
           version == tag("typ1") || version == 0x31000000;
}

} // namespace

std::vector<Coverage> readFaceCoverage(std::span<const unsigned char> file) {
    if (!fits(file, 0, 4)) {
        return {};
    }
    if (u32(file, 0) != tag("ttcf")) {
        if (!isFaceVersion(u32(file, 0))) {
            return {};
        }
        return {readFace(file, 0)};
    }
    if (!fits(file, 0, 12)) {
        return {};
    }
    const std::uint32_t version = u32(file, 4);
    const std::uint32_t faceCount = u32(file, 8);
    // Real collections hold a few dozen faces at most; a count far beyond
    // that is damage, and each face counted costs memory here.
    constexpr std::uint32_t mostFaces = 1024;
    if ((version != 0x00010000 && version != 0x00020000) || faceCount > mostFaces ||
        !fits(file, 12, std::uint64_t{faceCount} * 4)) {
        return {};
    }
    std::vector<Coverage> faces;
    faces.reserve(faceCount);
    for (std::size_t face = 0; face < faceCount; ++face) {
        const std::uint32_t offset = u32(file, 12 + 4 * face);
        const bool isFace = fits(file, offset, 4) && isFaceVersion(u32(file, offset));
        faces.push_back(isFace ? readFace(file, offset) : Coverage{});
    }
    return faces;
}

bool covers(const Coverage& coverage, char32_t codePoint) {
    const auto after =
        std::upper_bound(coverage.begin(), coverage.end(), codePoint,
                         [](char32_t point, const CodePointRange& range) { return point < range.first; });
    return after != coverage.begin() && codePoint <= std::prev(after)->last;
}

namespace {

// Windows's own fallback faces, by file name in lower case: the interface
// font and the fonts of its own scripts, symbols and emoji, then one face per
// script family (the CJK ones in Windows's own order: Japanese, Simplified
// then Traditional Chinese, and their supplementary-plane companions).
constexpr std::wstring_view preferredFiles[] = {
    L"segoeui.ttf",  L"arial.ttf",   L"tahoma.ttf",   L"times.ttf",    L"seguisym.ttf", L"seguiemj.ttf",
    L"seguihis.ttf", L"nirmala.ttf", L"nirmala.ttc",  L"leelawui.ttf", L"ebrima.ttf",   L"gadugi.ttf",
    L"mmrtext.ttf",  L"sylfaen.ttf", L"himalaya.ttf", L"monbaiti.ttf", L"msyi.ttf",     L"taile.ttf",
    L"ntailu.ttf",   L"phagspa.ttf", L"javatext.ttf", L"malgun.ttf",   L"yugothr.ttc",  L"meiryo.ttc",
    L"msgothic.ttc", L"msyh.ttc",    L"simsun.ttc",   L"msjh.ttc",     L"mingliu.ttc",  L"simsunb.ttf",
    L"mingliub.ttc",
};

constexpr std::wstring_view fontExtensions[] = {L".ttf", L".ttc", L".otf"};

std::wstring lowerCase(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return lower;
}

} // namespace

std::vector<std::wstring> fontSearchOrder(std::vector<std::wstring> paths) {
    struct Candidate {
        std::size_t rank = 0;
        std::wstring name; // in lower case
        std::wstring path;
    };
    std::vector<Candidate> candidates;
    for (std::wstring& path : paths) {
        const std::size_t slash = path.find_last_of(L"\\/");
        std::wstring name = lowerCase(slash == std::wstring::npos ? path : path.substr(slash + 1));
        const bool isFont =
            std::any_of(std::begin(fontExtensions), std::end(fontExtensions),
                        [&](std::wstring_view extension) { return name.ends_with(extension); });
        if (!isFont) {
            continue;
        }
        const auto preferred = std::find(std::begin(preferredFiles), std::end(preferredFiles), name);
        const auto rank = static_cast<std::size_t>(preferred - std::begin(preferredFiles));
        candidates.push_back({rank, std::move(name), std::move(path)});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.rank, a.name, a.path) < std::tie(b.rank, b.name, b.path);
    });
    std::vector<std::wstring> ordered;
    ordered.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        ordered.push_back(std::move(candidate.path));
    }
    return ordered;
}
