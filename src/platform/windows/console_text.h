#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

// A console shows characters, not bytes: bytes written to it are read in
// the console's own output code page (437 or 850 on most machines), which
// the program's UTF-8 manifest does not change, so a name like "Zoë" would
// come out garbled. Characters written with WriteConsoleW need no code page.

// How text goes to a standard handle.
enum class ConsoleWrite {
    Characters, // a console: UTF-16 through WriteConsoleW
    Bytes,      // a pipe, a file, a device: the UTF-8 bytes as they are
};

// From whether GetConsoleMode succeeded on the handle, which it does only
// for a console's, whether redirected or not does not matter otherwise.
ConsoleWrite consoleWriteFor(bool consoleModeKnown);

// `text` in UTF-16 pieces of at most `limit` code units (a pair where the
// limit is 1), a surrogate pair never split between two: WriteConsoleW takes a bounded buffer, and half a
// pair would show as two unknown characters.
std::vector<std::wstring> consolePieces(std::string_view text, std::size_t limit);

// Writes UTF-8 `text` to `handle` the way consoleWriteFor says. False when
// the system refused part of it.
bool writeUtf8To(HANDLE handle, std::string_view text);
