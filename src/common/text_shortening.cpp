#include "common/text_shortening.h"

#include "common/utf8.h"

#include <vector>

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where each character of `text` starts, and its end: a byte that starts no
// well-formed sequence counts as a character of its own.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries{0};
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(text.substr(at), codePoint);
        at += length > 0 ? length : 1;
        boundaries.push_back(at);
    }
    return boundaries;
}

// The largest count in [0, limit] whose candidate fits, or none (-1) when
// not even 0 does. Candidates grow wider with the count.
template <typename Fits> long largestFitting(std::size_t limit, const Fits& fits) {
    long low = -1;                            // the largest count known to fit
    long high = static_cast<long>(limit) + 1; // the smallest count known not to
    while (high - low > 1) {
        const long middle = low + (high - low) / 2;
        if (fits(static_cast<std::size_t>(middle))) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

} // namespace

std::string shortenKeepingEnd(std::string_view text, std::size_t maxBytes) {
    constexpr std::string_view dots = "...";
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    if (maxBytes <= dots.size()) {
        return std::string(dots.substr(0, maxBytes));
    }
    std::size_t start = text.size() - (maxBytes - dots.size());
    while (start < text.size() && isContinuationByte(text[start])) {
        ++start;
    }
    return std::string(dots) + std::string(text.substr(start));
}

std::string fitKeepingStart(std::string_view text, float maxWidth, const TextWidth& width) {
    if (text.empty() || width(text) <= maxWidth) {
        return std::string(text);
    }
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    const auto shown = [&](std::size_t characters) {
        return std::string(text.substr(0, boundaries[characters])) + std::string(ellipsis);
    };
    // Every character but the last, which the whole text already left out.
    const long kept = largestFitting(
        boundaries.size() - 2, [&](std::size_t characters) { return width(shown(characters)) <= maxWidth; });
    return kept < 0 ? std::string() : shown(static_cast<std::size_t>(kept));
}

std::string fitKeepingEnd(std::string_view text, float maxWidth, const TextWidth& width) {
    if (text.empty() || width(text) <= maxWidth) {
        return std::string(text);
    }
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    const std::size_t characters = boundaries.size() - 1;
    const auto shown = [&](std::size_t kept) {
        return std::string(ellipsis) + std::string(text.substr(boundaries[characters - kept]));
    };
    const long kept =
        largestFitting(characters - 1, [&](std::size_t count) { return width(shown(count)) <= maxWidth; });
    return kept < 0 ? std::string() : shown(static_cast<std::size_t>(kept));
}
