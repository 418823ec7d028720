#pragma once

#include <string_view>

// Whether standard error is a terminal, where a self-rewriting line makes sense.
bool standardErrorIsTerminal();
// The width of the terminal on standard error in columns; 80 when unknown.
int standardErrorColumns();

// Write UTF-8 text, names of any script included, to standard output or
// standard error and flush it: the bytes as they are to a pipe, a file or a
// terminal that reads UTF-8; on a Windows console the characters themselves,
// whatever code page the console was left in. False when the write failed,
// with errno set where the system tells why. One thread at a time per stream.
bool writeStandardOutput(std::string_view text);
bool writeStandardError(std::string_view text);
