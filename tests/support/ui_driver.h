#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Dear ImGui's internal header, which brings its vector operators with it.
#include "imgui_internal.h"

struct AppState;

// One item Dear ImGui registered during a frame, as its test-engine hooks
// reported it.
struct DrawnItem {
    ImGuiID id = 0;
    std::string label;  // empty for items that report no label
    std::string window; // name of the window the item was submitted in
    ImVec2 min, max;    // screen rectangle
    int statusFlags = 0;
    ImVec2 center() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};

// Runs real drawing code frame by frame in a Dear ImGui context with no
// platform or renderer back-end: a fixed display size, 1/60 s per frame, the
// program's theme, and simulated mouse input. Each frame records the items
// submitted and the text drawn, and keeps the frame's draw data for colour
// queries. One driver at a time: it owns the current Dear ImGui context.
class UiDriver {
  public:
    explicit UiDriver(float width = 1200, float height = 800);
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // One frame running `draw` between NewFrame and Render.
    void frame(const std::function<void()>& draw);
    // One frame of the whole interface, as the frame loop draws it.
    void frame(AppState& app);
    void frames(AppState& app, int count);

    // Mouse input, applied from the next frame on.
    void moveMouse(ImVec2 position);
    void pressMouse(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void releaseMouse(ImGuiMouseButton button = ImGuiMouseButton_Left);

    // A left click at `position`: a frame to move there, one to press, one to
    // release. The last frame is the one in which a button reports its click.
    void click(AppState& app, ImVec2 position);
    // Clicks the centre of the item labelled `label` in the last frame.
    void clickItem(AppState& app, std::string_view label);
    void doubleClick(AppState& app, ImVec2 position);
    // Presses the keys of `chord` (modifiers and one key) in one frame and
    // releases them in the next.
    void pressKeys(AppState& app, ImGuiKeyChord chord);

    // Text capture is on unless switched off. While it is on, Dear ImGui clips
    // nothing (list clippers submit every item), so tests of clipping switch it off.
    void setTextCapture(bool on) { textCapture_ = on; }

    // What the last frame showed.
    const std::vector<DrawnItem>& items() const { return items_; }
    // By the whole label, or by the part of it that is shown.
    const DrawnItem* findItem(std::string_view label) const;
    const DrawnItem& item(std::string_view label) const; // fails the test when missing
    const std::string& text() const { return text_; }
    bool showsText(std::string_view fragment) const { return text_.find(fragment) != std::string::npos; }

    // The colour a pixel at `point` would get from the last frame's untextured
    // triangles, blended in drawing order over the window's clear colour. Text
    // glyphs are ignored. Components are 0..255.
    struct Color {
        int r, g, b;
        bool operator==(const Color&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Color& c) {
            return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
        }
    };
    Color colorAt(ImVec2 point) const;
    // The box around the text glyphs drawn inside `area` in the last frame,
    // only those drawn in `color` when one is given, or nothing when no such
    // glyph lies there.
    std::optional<ImRect> glyphBounds(const ImRect& area, std::optional<Color> color = std::nullopt) const;
    // The colours the text glyphs inside `area` were drawn in, each once.
    std::vector<Color> glyphColors(const ImRect& area) const;

    ImGuiContext* context() const { return context_; }
    float width() const { return width_; }
    float height() const { return height_; }

    // Called by the test-engine hooks.
    void recordItemAdd(ImGuiID id, const ImRect& rect);
    void recordItemInfo(ImGuiID id, const char* label, int flags);

  private:
    ImGuiContext* context_ = nullptr;
    float width_;
    float height_;
    bool textCapture_ = true;
    std::vector<DrawnItem> items_;
    std::vector<DrawnItem> pendingItems_;
    std::string text_;
    struct Triangle {
        ImVec2 a, b, c;
        ImU32 color;
        ImVec4 clip;
    };
    std::vector<Triangle> triangles_;
    struct Glyph {
        ImRect box;
        ImU32 color;
    };
    std::vector<Glyph> glyphs_;
};
