#pragma once

#include "views/view_cache.h"

#include <initializer_list>

// A switch between a few choices, drawn at the right end of the current
// line as small buttons, the chosen one lit. Returns the index of the one
// clicked in this frame, or -1. UI thread only.
int drawSwitch(std::initializer_list<const char*> labels, int chosen);

// The switch between the two figures the disk views show: "Size", what the
// files read as, and "On disk", what they take up on the disk. Drawn at the
// right end of the current line; a click shows the other figure from the
// rest of this frame on. Returns whether it did. UI thread only.
bool drawSizeSwitch(ViewCache& views);
