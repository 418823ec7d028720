/*
 * Cuts text to a number of bytes that includes the dots marking the cut.
 */
#include "views/text_shortening.h"

std::string shortenKeepingEnd(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // With 45, a 50-byte text loses its first 8 bytes.
    return "..." + text.substr(text.size() - (maxBytes - 3));
}

std::string shortenKeepingStart(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    return text.substr(0, maxBytes - 2) + "..";
}
