/*
 * Sorts files into categories by name alone, without opening them. A name is cut at its last dot,
 * the extension is lower-cased into a buffer on the stack, and the fixed table is asked first,
 * then the platform's own program extensions, then the pattern of versioned shared objects. The
 * first answer wins, and the executable flag counts only for names without an extension. Nothing
 * is shared but constant tables.
 */
#include "scan/classify_extension.h"

#include <algorithm>
#include <array>

namespace {

struct KnownExtension {
    std::string_view extension;
    CategoryId category;
};

// Keys are lower case with their dot, since lookups compare exactly. The declared size must equal
// the number of rows: a larger one would add entries with an empty extension, which an empty
// lookup would match.
constexpr std::array<KnownExtension, 38> knownExtensions{{
    {".exe", CategoryId::Application}, {".dll", CategoryId::Application}, {".msi", CategoryId::Application},
    {".sys", CategoryId::Application}, {".com", CategoryId::Application}, {".bat", CategoryId::Application},
    {".mp4", CategoryId::Media},       {".mkv", CategoryId::Media},       {".avi", CategoryId::Media},
    {".mov", CategoryId::Media},       {".wmv", CategoryId::Media},       {".png", CategoryId::Media},
    {".jpg", CategoryId::Media},       {".jpeg", CategoryId::Media},      {".gif", CategoryId::Media},
    {".bmp", CategoryId::Media},       {".webp", CategoryId::Media},      {".mp3", CategoryId::Media},
    {".flac", CategoryId::Media},      {".wav", CategoryId::Media},       {".aac", CategoryId::Media},
    {".pdf", CategoryId::Document},    {".docx", CategoryId::Document},   {".doc", CategoryId::Document},
    {".txt", CategoryId::Document},    {".xlsx", CategoryId::Document},   {".xls", CategoryId::Document},
    {".pptx", CategoryId::Document},   {".csv", CategoryId::Document},    {".odt", CategoryId::Document},
    {".tmp", CategoryId::Junk},        {".log", CategoryId::Junk},        {".bak", CategoryId::Junk},
    {".old", CategoryId::Junk},        {".cache", CategoryId::Junk},      {".dmp", CategoryId::Junk},
    {".etl", CategoryId::Junk},        {".temp", CategoryId::Junk},
}};

// Runs at compile time, so a longer row cannot be added without raising the declared length;
// ".cache", at six, is the longest now.
constexpr bool noExtensionLongerThanDeclared() {
    for (const auto& known : knownExtensions) {
        if (known.extension.size() > longestClassifiedExtension) {
            return false;
        }
    }
    return true;
}
static_assert(noExtensionLongerThanDeclared());

// Sizes the buffer in classifyFile, so it has to cover the platform's extensions as well as the
// table's.
constexpr std::size_t longestExtension = std::max(longestClassifiedExtension, longestProgramExtension);

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "libc.so.6", "libfoo.so.6.0.1": ".so." then a digit, then only digits and dots.
bool isVersionedSharedObject(std::string_view name) {
    // Walks back over the trailing digits and dots. For "libfoo.so.6.0.1" it stops at 9, with
    // ".so" in 6 to 8, the dot at 9 and the digit at 10.
    std::size_t version = name.size();
    while (version > 0 && (isDigit(name[version - 1]) || name[version - 1] == '.')) {
        --version;
    }
    // `version` is now just past the "so" of ".so." when there is one.
    return version >= 3 && version + 1 < name.size() && name[version - 3] == '.' &&
           lowerAscii(name[version - 2]) == 's' && lowerAscii(name[version - 1]) == 'o' &&
           name[version] == '.' && isDigit(name[version + 1]);
}

} // namespace

CategoryId classifyExtension(std::string_view extension) {
    for (const auto& known : knownExtensions) {
        if (known.extension == extension) {
            return known.category;
        }
    }
    return CategoryId::Other;
}

CategoryId classifyFile(std::string_view name, bool executable, const ProgramFileRules& programs) {
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".profile" is treated like "profile".
    if (dot == std::string_view::npos || dot == 0) {
        return executable ? CategoryId::Application : CategoryId::Other;
    }
    const std::string_view extension = name.substr(dot);
    // Keeps the copy within the buffer; a longer extension could match neither list.
    if (extension.size() <= longestExtension) {
        char lowered[longestExtension];
        std::transform(extension.begin(), extension.end(), lowered, lowerAscii);
        const std::string_view loweredExtension{lowered, extension.size()};
        if (const CategoryId category = classifyExtension(loweredExtension); category != CategoryId::Other) {
            return category;
        }
        if (std::ranges::find(programs.extensions, loweredExtension) != programs.extensions.end()) {
            return CategoryId::Application;
        }
    }
    // Needs the whole name: the extension of "libc.so.6" is just ".6", which says nothing.
    if (programs.versionedSharedObjects && isVersionedSharedObject(name)) {
        return CategoryId::Application;
    }
    return CategoryId::Other;
}
