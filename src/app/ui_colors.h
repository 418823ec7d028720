#pragma once

#include "common/colors.h"
#include "imgui.h"

inline ImVec4 toImVec4(Rgba color) {
    return ImVec4(color.r, color.g, color.b, color.a);
}
