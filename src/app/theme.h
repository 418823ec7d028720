#pragma once

// Writes the program's look into the current Dear ImGui style, on top of the
// dark preset that start-up has already applied.
void applyTheme();
