#pragma once

// The program's one font: the built-in font for what it covers, so the
// window keeps its look; glyphs the program draws itself (the em dash, and
// the replacement box for a character that no installed font has); and,
// for any other character, the face the system's fonts draw it with, added
// the first time a frame needs it.

// Loads the font into the current Dear ImGui context. Called once, after the
// context is created and before its first frame.
void loadFonts();

// Adds to the font the system's faces for the characters that earlier
// frames could not draw, which those frames showed as the replacement box.
// Returns whether any face was added, so that the next frame draws again.
// Called between frames (before ImGui::NewFrame); a character is looked up
// once, whether a face has it or not.
bool addWantedSystemFaces();
