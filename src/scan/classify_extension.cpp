#include "scan/classify_extension.h"

#include <array>

namespace {

struct KnownExtension {
    std::string_view extension;
    CategoryId category;
};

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

constexpr bool noExtensionLongerThanDeclared() {
    for (const auto& known : knownExtensions) {
        if (known.extension.size() > longestClassifiedExtension) {
            return false;
        }
    }
    return true;
}
static_assert(noExtensionLongerThanDeclared());

} // namespace

CategoryId classifyExtension(std::string_view extension) {
    for (const auto& known : knownExtensions) {
        if (known.extension == extension) {
            return known.category;
        }
    }
    return CategoryId::Other;
}
