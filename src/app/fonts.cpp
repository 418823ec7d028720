#include "app/fonts.h"

#include "app/imgui_internals.h"
#include "misc/freetype/imgui_freetype.h"
#include "platform/system_fonts.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr ImWchar emDash = 0x2014;
constexpr ImWchar ellipsis = 0x2026;
constexpr ImWchar replacementCharacter = 0xFFFD;

// ---- Glyphs the program draws itself -------------------------------------

bool isDrawnGlyph(ImFontAtlas*, ImFontConfig*, ImWchar codepoint) {
    return codepoint == emDash || codepoint == replacementCharacter;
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

// A glyph's picture at the baked density: `width` × `height` coverage
// values, row by row, placed from (x0, y0) in the font's units (pixels at
// density 1) and advancing by `advance`.
struct GlyphPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> coverage;
    float x0 = 0, y0 = 0, advance = 0;
};

// Packs the picture into the atlas as the glyph of `codepoint`.
bool packGlyph(ImFontAtlas* atlas, ImFontBaked* baked, ImWchar codepoint, const GlyphPicture& picture,
               ImFontGlyph* glyph) {
    ImFontAtlasRect rect;
    const ImFontAtlasRectId id = atlas->AddCustomRect(picture.width, picture.height, &rect);
    if (id == ImFontAtlasRectId_Invalid) {
        return false;
    }
    for (int row = 0; row < rect.h; ++row) {
        for (int x = 0; x < rect.w; ++x) {
            setCoverage(*atlas->TexData, rect.x + x, rect.y + row, picture.coverage[row * picture.width + x]);
        }
    }
    const float density = baked->RasterizerDensity;
    glyph->Codepoint = codepoint;
    glyph->AdvanceX = picture.advance;
    glyph->X0 = picture.x0;
    glyph->X1 = picture.x0 + static_cast<float>(picture.width) / density;
    glyph->Y0 = picture.y0;
    glyph->Y1 = picture.y0 + static_cast<float>(picture.height) / density;
    glyph->Visible = true;
    glyph->PackId = id;
    return true;
}

// The em dash is the hyphen's stroke drawn across the whole character cell,
// so it follows the font at every size and density Dear ImGui bakes it in.
bool drawEmDash(ImFontAtlas* atlas, ImFontBaked* baked, const ImFontGlyph& hyphen, GlyphPicture& picture) {
    ImFontAtlasRect stroke;
    if (!hyphen.Visible || !atlas->GetCustomRect(hyphen.PackId, &stroke)) {
        return false;
    }
    picture.width = std::max(1, static_cast<int>(std::lround(hyphen.AdvanceX * baked->RasterizerDensity)));
    picture.height = stroke.h;
    picture.coverage.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int row = 0; row < stroke.h; ++row) {
        const unsigned char coverage = coverageAt(*atlas->TexData, stroke.x + stroke.w / 2, stroke.y + row);
        std::fill_n(picture.coverage.begin() + row * picture.width, picture.width, coverage);
    }
    picture.x0 = 0;
    picture.y0 = hyphen.Y0;
    return true;
}

// The replacement box: the outline of a capital letter's box across the
// cell, less a column that parts it from the next; no letter looks like it,
// a "?" included.
bool drawReplacementBox(ImFontBaked* baked, const ImFontGlyph& capital, GlyphPicture& picture) {
    const float density = baked->RasterizerDensity;
    const int line = std::max(1, static_cast<int>(std::lround(density)));
    picture.width = std::max(3 * line, static_cast<int>(std::lround((capital.AdvanceX - 1) * density)));
    picture.height = std::max(3 * line, static_cast<int>(std::lround((capital.Y1 - capital.Y0) * density)));
    picture.coverage.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    for (int row = 0; row < picture.height; ++row) {
        for (int x = 0; x < picture.width; ++x) {
            const bool edge =
                row < line || row >= picture.height - line || x < line || x >= picture.width - line;
            picture.coverage[row * picture.width + x] = edge ? 255 : 0;
        }
    }
    picture.x0 = 0;
    picture.y0 = capital.Y0;
    return true;
}

// Called by Dear ImGui the first time a baked size needs one of the glyphs.
bool loadDrawnGlyph(ImFontAtlas* atlas, ImFontConfig*, ImFontBaked* baked, void*, ImWchar codepoint,
                    ImFontGlyph* glyph, float* advanceOnly) {
    const ImWchar model = codepoint == emDash ? ImWchar('-') : ImWchar('H');
    if (!isDrawnGlyph(atlas, nullptr, codepoint)) {
        return false;
    }
    const ImFontGlyph* found = baked->FindGlyphNoFallback(model);
    if (found == nullptr) {
        return false;
    }
    // Copied before packing, which may move every glyph.
    const ImFontGlyph modelGlyph = *found;
    GlyphPicture picture;
    picture.advance = modelGlyph.AdvanceX;
    if (advanceOnly != nullptr) {
        *advanceOnly = picture.advance;
        return true;
    }
    const bool drawn = codepoint == emDash ? drawEmDash(atlas, baked, modelGlyph, picture)
                                           : drawReplacementBox(baked, modelGlyph, picture);
    return drawn && packGlyph(atlas, baked, codepoint, picture, glyph);
}

const ImFontLoader* drawnGlyphsLoader() {
    static const ImFontLoader loader = makeGlyphSource("drawn glyphs", isDrawnGlyph, loadDrawnGlyph);
    return &loader;
}

// ---- The system's faces --------------------------------------------------

// What the font has learnt of the system's faces. Owned by the source that
// notes the wanted characters, so it lives and goes with the atlas.
struct SystemFaces {
    std::unordered_set<ImWchar> wanted;  // no source drew them; not looked up yet
    std::unordered_set<ImWchar> settled; // looked up, whether a face had them or not
    std::vector<FontFace> added;
};

// A face added earlier draws it: the faces come after the source that notes
// the wanted characters, so it is asked before them.
bool addedFaceHas(ImFontAtlas* atlas, const ImFont& font, const ImFontConfig* noter, ImWchar codepoint) {
    bool added = false;
    for (ImFontConfig* source : font.Sources) {
        const ImFontLoader* loader = source->FontLoader != nullptr ? source->FontLoader : atlas->FontLoader;
        if (added && loader->FontSrcContainsGlyph != nullptr &&
            loader->FontSrcContainsGlyph(atlas, source, codepoint)) {
            return true;
        }
        added = added || source == noter;
    }
    return false;
}

bool initSystemFaces(ImFontAtlas*, ImFontConfig* source) {
    source->FontLoaderData = new SystemFaces();
    return true;
}

void destroySystemFaces(ImFontAtlas*, ImFontConfig* source) {
    delete static_cast<SystemFaces*>(source->FontLoaderData);
    source->FontLoaderData = nullptr;
}

bool hasNoGlyph(ImFontAtlas*, ImFontConfig*, ImWchar) {
    return false;
}

// Asked for every character the sources before it lack; draws none, but
// notes those that no face yet added draws either.
bool noteWantedGlyph(ImFontAtlas* atlas, ImFontConfig* source, ImFontBaked* baked, void*, ImWchar codepoint,
                     ImFontGlyph*, float*) {
    auto& faces = *static_cast<SystemFaces*>(source->FontLoaderData);
    if (!faces.settled.contains(codepoint) &&
        !addedFaceHas(atlas, *baked->ContainerFont, source, codepoint)) {
        faces.wanted.insert(codepoint);
    }
    return false;
}

const ImFontLoader* systemFacesLoader() {
    static const ImFontLoader loader = [] {
        ImFontLoader made = makeGlyphSource("system faces", hasNoGlyph, noteWantedGlyph);
        made.FontSrcInit = initSystemFaces;
        made.FontSrcDestroy = destroySystemFaces;
        return made;
    }();
    return &loader;
}

ImFontConfig* systemFacesSource(ImFontAtlas& atlas) {
    for (ImFontConfig& source : atlas.Sources) {
        if (source.FontLoader == systemFacesLoader()) {
            return &source;
        }
    }
    return nullptr;
}

bool addFace(ImFontAtlas& atlas, const FontFace& face) {
    ImFontConfig config;
    config.MergeMode = true;
    config.FontNo = face.index;
    // A face that cannot be read is left out, never an error that stops the program.
    config.Flags |= ImFontFlags_NoLoadError;
    config.FontLoaderFlags = ImGuiFreeTypeLoaderFlags_LightHinting;
    return atlas.AddFontFromFileTTF(face.path.c_str(), 0.0f, &config) != nullptr;
}

} // namespace

void loadFonts() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // The built-in font through the rasteriser it was designed for, whichever
    // the system's faces are drawn with.
    ImFontConfig builtIn;
    builtIn.FontLoader = ImFontAtlasGetFontLoaderForStbTruetype();
    ImFont* font = atlas->AddFontDefault(&builtIn);

    ImFontConfig drawn;
    drawn.MergeMode = true;
    drawn.FontLoader = drawnGlyphsLoader();
    ImStrncpy(drawn.Name, "drawn glyphs", IM_ARRAYSIZE(drawn.Name));
    atlas->AddFont(&drawn);

    ImFontConfig system;
    system.MergeMode = true;
    system.FontLoader = systemFacesLoader();
    ImStrncpy(system.Name, "system faces", IM_ARRAYSIZE(system.Name));
    atlas->AddFont(&system);

    // Chosen before the first bake: the box for what no font has, and an
    // ellipsis that Dear ImGui composes from the font's own full stops.
    font->FallbackChar = replacementCharacter;
    font->EllipsisChar = ellipsis;
    font->EllipsisAutoBake = true;
}

bool addWantedSystemFaces() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFontConfig* source = systemFacesSource(atlas);
    if (source == nullptr) {
        return false;
    }
    auto& faces = *static_cast<SystemFaces*>(source->FontLoaderData);
    if (faces.wanted.empty()) {
        return false;
    }
    // The faces are held apart from the sources, which adding a face moves.
    const std::unordered_set<ImWchar> wanted = std::exchange(faces.wanted, {});
    std::vector<FontFace> found;
    for (const ImWchar codepoint : wanted) {
        faces.settled.insert(codepoint);
        const std::optional<FontFace> face = findFontFor(codepoint);
        if (face && std::ranges::find(faces.added, *face) == faces.added.end() &&
            std::ranges::find(found, *face) == found.end()) {
            found.push_back(*face);
        }
    }
    if (found.empty()) {
        return false;
    }
    faces.added.insert(faces.added.end(), found.begin(), found.end());
    // Every baked size keeps data for each source it was made with, so they
    // go before the sources change; made again, they draw the characters
    // they showed as boxes.
    discardBakedSizes(atlas, *atlas.Fonts[0]);
    bool any = false;
    for (const FontFace& face : found) {
        any = addFace(atlas, face) || any;
    }
    return any;
}
