#pragma once

// Loads the program's one font into the current Dear ImGui context: the
// built-in default font, completed with an em dash (U+2014), which it lacks.
// Called once, after the context is created and before its first frame.
void loadFonts();
