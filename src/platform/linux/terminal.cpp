/*
 * Answers whether standard error is a terminal and how wide it is, and writes text to the standard
 * streams, flushing each time.
 */
#include "platform/terminal.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool writeAll(std::FILE* stream, std::string_view text) {
    // A short write skips the flush and gives false; empty text still flushes.
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

} // namespace

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int standardErrorColumns() {
    winsize size{};
    // The call can succeed with zero columns, which also falls back to 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

bool writeStandardOutput(std::string_view text) {
    return writeAll(stdout, text);
}

bool writeStandardError(std::string_view text) {
    return writeAll(stderr, text);
}
