#pragma once

#include "views/view_cache.h"

// The switch between the two figures the disk views show: "Size", what the
// files read as, and "On disk", what they take up on the disk. Drawn at the
// right end of the current line; a click shows the other figure from the
// rest of this frame on. Returns whether it did. UI thread only.
bool drawSizeSwitch(ViewCache& views);
