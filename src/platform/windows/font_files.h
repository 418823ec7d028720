#pragma once

#include <span>
#include <string>
#include <vector>

// What an installed font file can draw, read from its bytes alone, and the
// order in which the installed files are searched.

// Code points first..last, both included.
struct CodePointRange {
    char32_t first = 0;
    char32_t last = 0;
    bool operator==(const CodePointRange&) const = default;
};

// The characters one face draws: ranges in increasing order, neither
// overlapping nor touching.
using Coverage = std::vector<CodePointRange>;

// The coverage of each face of a font file (a collection has several), in
// the order of their indexes. Only the table directories and the character
// maps are read, every offset checked against the end of `file`. A file that
// is not a font has no faces; a face that stb_truetype, which draws the
// program's text, would refuse or could read past the file's end on (a
// table outside the file, a required table missing) covers nothing.
std::vector<Coverage> readFaceCoverage(std::span<const unsigned char> file);

bool covers(const Coverage& coverage, char32_t codePoint);

// The font files among `paths` (.ttf, .ttc, .otf) in the order they are
// searched: first those Windows itself falls back on, by file name, then the
// rest in name order, so that a font the user installed is found too.
std::vector<std::wstring> fontSearchOrder(std::vector<std::wstring> paths);
