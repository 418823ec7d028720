#include "platform/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

// What the rasteriser draws well at any size: outlines in one colour. Colour
// bitmap and SVG faces (the emoji fonts) draw at fixed sizes or not at all.
bool drawable(const FcPattern& font) {
    FcBool outline = FcFalse;
    FcBool color = FcFalse;
    auto* pattern = const_cast<FcPattern*>(&font);
    return FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline) == FcResultMatch && outline == FcTrue &&
           (FcPatternGetBool(pattern, FC_COLOR, 0, &color) != FcResultMatch || color == FcFalse);
}

bool hasCharacter(const FcPattern& font, char32_t codePoint) {
    FcCharSet* characters = nullptr;
    return FcPatternGetCharSet(const_cast<FcPattern*>(&font), FC_CHARSET, 0, &characters) == FcResultMatch &&
           FcCharSetHasChar(characters, codePoint) == FcTrue;
}

std::optional<FontFace> faceOf(const FcPattern& font) {
    auto* pattern = const_cast<FcPattern*>(&font);
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    // The face's number in its collection; the higher bits name a named
    // instance of a variable font, which the loader does not take.
    return FontFace{reinterpret_cast<const char*>(file), index & 0xFFFF};
}

} // namespace

// As desktop programs choose a fallback: fontconfig sorts the fonts for a
// sans-serif pattern asking for the character, its rules (the user's and the
// system's) ordering the candidates, and the first drawable one that has the
// character wins.
std::optional<FontFace> findFontFor(char32_t codePoint) {
    if (FcInit() != FcTrue) {
        return std::nullopt;
    }
    const Pattern pattern(FcPatternCreate());
    FcCharSet* characters = FcCharSetCreate();
    if (!pattern || characters == nullptr) {
        FcCharSetDestroy(characters);
        return std::nullopt;
    }
    FcCharSetAddChar(characters, codePoint);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, characters);
    FcCharSetDestroy(characters);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const FontSet sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) {
        return std::nullopt;
    }
    for (int i = 0; i < sorted->nfont; ++i) {
        const FcPattern& font = *sorted->fonts[i];
        if (hasCharacter(font, codePoint) && drawable(font)) {
            return faceOf(font);
        }
    }
    return std::nullopt;
}
