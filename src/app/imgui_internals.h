#pragma once

// The few things the frame loop and the font set-up need from Dear ImGui's
// internal header: whether input waits to be taken in (and whether any of it
// may set something going), whether Dear ImGui has frames of its own still
// to play out, the interface through which a font asks a source for its
// glyphs, and the dropping of a font's baked sizes. Kept here, in one place,
// so that a Dear ImGui upgrade that moves any of it breaks one file.

#include "imgui.h"
#include "imgui_internal.h"

// Input that has reached Dear ImGui and that its next frame has yet to take
// in. A quick press and release reach it together and are taken in over two
// frames.
inline bool inputQueued() {
    return ImGui::GetCurrentContext()->InputEventsQueue.Size > 0;
}

// Queued input that may set something going over the frames after it (a
// hovered item lighting up, a tooltip's delay, a popup opening). The window
// gaining or losing focus sets nothing going, and neither does the pointer's
// first position in a window that knew none: the window appearing under the
// pointer brings both, and a pointer that comes in moves on with events of
// its own.
inline bool inputThatPlaysOutQueued() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool pointerKnown = ImGui::IsMousePosValid(&g.IO.MousePos);
    for (const ImGuiInputEvent& event : g.InputEventsQueue) {
        const bool playsOut = event.Type != ImGuiInputEventType_Focus &&
                              (event.Type != ImGuiInputEventType_MousePos || pointerKnown);
        if (playsOut) {
            return true;
        }
    }
    return false;
}

// Dear ImGui has frames of its own still to play out: a modal's dimming
// fading in or out, or a window sizing itself before it shows.
inline bool imguiSettling() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The condition under which Dear ImGui's next frame dims the background.
    const bool dims = ImGui::GetTopMostPopupModal() != nullptr ||
                      (g.NavWindowingTarget != nullptr && g.NavWindowingHighlightAlpha > 0.0f);
    if (g.DimBgRatio != (dims ? 1.0f : 0.0f)) {
        return true;
    }
    for (const ImGuiWindow* window : g.Windows) {
        if (window->Active &&
            (window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0 ||
             window->HiddenFramesForRenderOnly > 0 || window->AutoFitFramesX > 0 ||
             window->AutoFitFramesY > 0)) {
            return true;
        }
    }
    return false;
}

// A source of glyphs that the program draws itself: `contains` tells which
// code points it has, `load` draws one into the atlas for a baked size (or,
// given `advanceOnly`, tells its advance alone). Merged into a font through
// ImFontConfig::FontLoader, which must point to it for the atlas's life.
using GlyphContains = bool (*)(ImFontAtlas* atlas, ImFontConfig* source, ImWchar codepoint);
using GlyphLoad = bool (*)(ImFontAtlas* atlas, ImFontConfig* source, ImFontBaked* baked, void* loaderData,
                           ImWchar codepoint, ImFontGlyph* glyph, float* advanceOnly);
inline ImFontLoader makeGlyphSource(const char* name, GlyphContains contains, GlyphLoad load) {
    ImFontLoader loader;
    loader.Name = name;
    loader.FontSrcContainsGlyph = contains;
    loader.FontBakedLoadGlyph = load;
    return loader;
}

// Drops every baked size of the font, so that each is made again from the
// font's sources as they are now. Between frames only.
inline void discardBakedSizes(ImFontAtlas& atlas, ImFont& font) {
    ImFontAtlasFontDiscardBakes(&atlas, &font, 0);
}
