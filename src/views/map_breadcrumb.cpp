#include "views/map_breadcrumb.h"

#include "common/utf8.h"

#include <algorithm>

namespace {

using Kind = BreadcrumbPart::Kind;

// The parts, at their places, with the names 1 to `hidden` behind one
// ellipsis (none when `hidden` is 0).
std::vector<BreadcrumbPart> lineOf(const std::vector<std::string>& shown, std::size_t hidden,
                                   const TextWidth& measure) {
    std::vector<BreadcrumbPart> parts;
    const auto add = [&](Kind kind, std::string text, std::size_t level) {
        if (!parts.empty()) {
            parts.push_back(BreadcrumbPart{Kind::Separator, std::string(breadcrumbSeparator), 0, 0, 0});
        }
        parts.push_back(BreadcrumbPart{kind, std::move(text), level, 0, 0});
    };
    for (std::size_t level = 0; level < shown.size(); ++level) {
        if (hidden > 0 && level == 1) {
            add(Kind::Hidden, std::string(ellipsis), hidden);
        }
        if (hidden > 0 && level >= 1 && level <= hidden) {
            continue;
        }
        add(Kind::Folder, shown[level], level);
    }
    float x = 0;
    for (BreadcrumbPart& part : parts) {
        part.x = x;
        part.width = measure(part.text);
        x += part.width;
    }
    return parts;
}

float widthOf(const std::vector<BreadcrumbPart>& parts) {
    return parts.empty() ? 0 : parts.back().x + parts.back().width;
}

} // namespace

std::vector<BreadcrumbPart> fitBreadcrumb(const std::vector<std::string>& names, float width,
                                          const TextWidth& measure) {
    std::vector<std::string> shown;
    shown.reserve(names.size());
    for (const std::string& name : names) {
        shown.push_back(printable(name));
    }
    std::vector<BreadcrumbPart> parts = lineOf(shown, 0, measure);
    // Hide the names after the root, the second first, while the line is too wide.
    for (std::size_t hidden = 1; widthOf(parts) > width && hidden + 1 < shown.size(); ++hidden) {
        parts = lineOf(shown, hidden, measure);
    }
    if (widthOf(parts) > width && !parts.empty()) {
        BreadcrumbPart& last = parts.back();
        const float room = width - last.x;
        last.text = fitKeepingStart(last.text, room, measure);
        last.width = measure(last.text);
    }
    if (widthOf(parts) > width && parts.size() > 1) {
        // The root's path is cut at its start, keeping its end, and all
        // after it moves left.
        const float over = widthOf(parts) - width;
        BreadcrumbPart& root = parts.front();
        root.text = fitKeepingEnd(root.text, std::max(root.width - over, 0.0f), measure);
        const float shift = root.width - measure(root.text);
        root.width -= shift;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            parts[i].x -= shift;
        }
    }
    return parts;
}
