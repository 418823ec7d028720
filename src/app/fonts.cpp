#include "app/fonts.h"

#include "app/imgui_internals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr ImWchar emDash = 0x2014;

bool containsEmDash(ImFontAtlas*, ImFontConfig*, ImWchar codepoint) {
    return codepoint == emDash;
}

unsigned char coverageAt(ImTextureData& texture, int x, int y) {
    const auto* pixel = static_cast<const unsigned char*>(texture.GetPixelsAt(x, y));
    return texture.Format == ImTextureFormat_RGBA32 ? pixel[3] : pixel[0];
}

void setCoverage(ImTextureData& texture, int x, int y, unsigned char coverage) {
    auto* pixel = static_cast<unsigned char*>(texture.GetPixelsAt(x, y));
    if (texture.Format == ImTextureFormat_RGBA32) {
        pixel[0] = pixel[1] = pixel[2] = 255; // white, tinted by the text colour as the font's own glyphs are
        pixel[3] = coverage;
    } else {
        pixel[0] = coverage;
    }
}

// The em dash is the hyphen's stroke drawn across the whole character cell,
// so it follows the font at every size and density Dear ImGui bakes it in.
// Called by Dear ImGui the first time a baked size needs the glyph.
bool loadEmDash(ImFontAtlas* atlas, ImFontConfig*, ImFontBaked* baked, void*, ImWchar codepoint,
                ImFontGlyph* glyph, float* advanceOnly) {
    if (codepoint != emDash) {
        return false;
    }
    const ImFontGlyph* hyphen = baked->FindGlyphNoFallback('-');
    if (hyphen == nullptr) {
        return false;
    }
    const float advance = hyphen->AdvanceX;
    if (advanceOnly != nullptr) {
        *advanceOnly = advance;
        return true;
    }
    ImFontAtlasRect stroke;
    if (!hyphen->Visible || !atlas->GetCustomRect(hyphen->PackId, &stroke)) {
        return false;
    }
    const float top = hyphen->Y0;
    const float bottom = hyphen->Y1;
    // Read before packing the dash, which may move every rectangle.
    std::vector<unsigned char> column(stroke.h);
    for (int row = 0; row < stroke.h; ++row) {
        column[row] = coverageAt(*atlas->TexData, stroke.x + stroke.w / 2, stroke.y + row);
    }
    const float density = baked->RasterizerDensity;
    const int width = std::max(1, static_cast<int>(std::lround(advance * density)));
    ImFontAtlasRect dash;
    const ImFontAtlasRectId id = atlas->AddCustomRect(width, stroke.h, &dash);
    if (id == ImFontAtlasRectId_Invalid) {
        return false;
    }
    for (int row = 0; row < dash.h; ++row) {
        for (int x = 0; x < dash.w; ++x) {
            setCoverage(*atlas->TexData, dash.x + x, dash.y + row, column[row]);
        }
    }
    glyph->Codepoint = emDash;
    glyph->AdvanceX = advance;
    glyph->X0 = 0;
    glyph->X1 = static_cast<float>(width) / density;
    glyph->Y0 = top;
    glyph->Y1 = bottom;
    glyph->Visible = true;
    glyph->PackId = id;
    return true;
}

const ImFontLoader* emDashLoader() {
    static const ImFontLoader loader = makeGlyphSource("em dash", containsEmDash, loadEmDash);
    return &loader;
}

} // namespace

void loadFonts() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->AddFontDefault();
    ImFontConfig dash;
    dash.MergeMode = true;
    dash.FontLoader = emDashLoader();
    ImStrncpy(dash.Name, "em dash", IM_ARRAYSIZE(dash.Name));
    atlas->AddFont(&dash);
}
