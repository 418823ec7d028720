#include "platform/terminal.h"

#include "platform/windows/console_text.h"
#include "platform/windows/wide_text.h"

#include <algorithm>
#include <cstdio>
#include <windows.h>

namespace {

// Well below the 64 KB a console's shared buffer may take at once.
constexpr std::size_t consolePieceLimit = 8192;

// The C runtime's buffer goes out first, so that nothing written through it
// lands after the text.
bool writeStandard(std::FILE* stream, DWORD which, std::string_view text) {
    std::fflush(stream);
    return writeUtf8To(GetStdHandle(which), text);
}

} // namespace

ConsoleWrite consoleWriteFor(bool consoleModeKnown) {
    return consoleModeKnown ? ConsoleWrite::Characters : ConsoleWrite::Bytes;
}

std::vector<std::wstring> consolePieces(std::string_view text, std::size_t limit) {
    const std::wstring wide = toWide(text);
    std::vector<std::wstring> pieces;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t length = std::min(std::max<std::size_t>(limit, 1), wide.size() - at);
        if (at + length < wide.size() && IS_HIGH_SURROGATE(wide[at + length - 1])) {
            length = length > 1 ? length - 1 : 2;
        }
        pieces.push_back(wide.substr(at, length));
        at += length;
    }
    return pieces;
}

bool writeUtf8To(HANDLE handle, std::string_view text) {
    DWORD mode = 0;
    if (consoleWriteFor(GetConsoleMode(handle, &mode) != 0) == ConsoleWrite::Characters) {
        // The progress line's escape sequences act only in this mode; a
        // console too old for it shows them, as it would have anyway.
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 && text.find('\x1b') != std::string_view::npos) {
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
        for (const std::wstring& piece : consolePieces(text, consolePieceLimit)) {
            DWORD written = 0;
            if (WriteConsoleW(handle, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) ==
                    0 ||
                written != piece.size()) {
                return false;
            }
        }
        return true;
    }
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD length = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        if (WriteFile(handle, text.data(), length, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

// A console, not any character device: _isatty also says yes for NUL.
bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int standardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    return 80;
}

bool writeStandardOutput(std::string_view text) {
    return writeStandard(stdout, STD_OUTPUT_HANDLE, text);
}

bool writeStandardError(std::string_view text) {
    return writeStandard(stderr, STD_ERROR_HANDLE, text);
}
