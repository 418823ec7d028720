#pragma once

// Whether standard error is a terminal, where a self-rewriting line makes sense.
bool standardErrorIsTerminal();
// The width of the terminal on standard error in columns; 80 when unknown.
int standardErrorColumns();
