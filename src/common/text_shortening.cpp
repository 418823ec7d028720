#include "common/text_shortening.h"

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string ellipsisCutTo(std::string_view ellipsis, std::size_t maxBytes) {
    return std::string(ellipsis.substr(0, maxBytes));
}

} // namespace

std::string shortenKeepingEnd(std::string_view text, std::size_t maxBytes) {
    constexpr std::string_view ellipsis = "...";
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    if (maxBytes <= ellipsis.size()) {
        return ellipsisCutTo(ellipsis, maxBytes);
    }
    std::size_t start = text.size() - (maxBytes - ellipsis.size());
    while (start < text.size() && isContinuationByte(text[start])) {
        ++start;
    }
    return std::string(ellipsis) + std::string(text.substr(start));
}

std::string shortenKeepingStart(std::string_view text, std::size_t maxBytes) {
    constexpr std::string_view ellipsis = "..";
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    if (maxBytes <= ellipsis.size()) {
        return ellipsisCutTo(ellipsis, maxBytes);
    }
    std::size_t end = maxBytes - ellipsis.size();
    while (end > 0 && isContinuationByte(text[end])) {
        --end;
    }
    return std::string(text.substr(0, end)) + std::string(ellipsis);
}
