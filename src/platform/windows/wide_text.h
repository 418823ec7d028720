#pragma once

#include <string>
#include <string_view>

// Narrow text in this program is UTF-8; Windows speaks UTF-16. Every
// conversion goes through these, never through the active code page.

// Bytes that are not valid UTF-8 become U+FFFD.
std::wstring toWide(std::string_view utf8);

// Unpaired surrogates, which Windows allows in names, become U+FFFD; the
// rest converts exactly.
std::string toUtf8(std::wstring_view wide);

// The absolute form of `path` with the \\?\ prefix (\\?\UNC\ for a share),
// which the file functions take at any length; `path` itself when it cannot
// be made absolute.
std::wstring extendedPath(std::string_view path);
