/*
 * Runs Dear ImGui frames without a window and turns their output into data that tests can query.
 * While a frame is drawn, the hooks find the driver through the context and queue the items
 * reported to them. frame() then publishes those items with the logged text and sorts the draw
 * lists into plain triangles and glyphs. The queries read these results of the last frame, so
 * queued mouse or key input shows only after another frame; the click and key helpers run those
 * frames themselves.
 */
#include "ui_driver.h"

#include "app/app_state.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "imgui_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <gtest/gtest.h>

namespace {

// The pointer is null until the constructor has finished its setup and again once the destructor
// starts, and the hooks then record nothing.
UiDriver* driverOf(ImGuiContext* context) {
    return static_cast<UiDriver*>(context->TestEngine);
}

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line from o
// to a the point b lies, and 0 means on the line.
float cross(ImVec2 o, ImVec2 a, ImVec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The point is outside only when the signs are mixed, so either winding works and a point on an
// edge counts as inside.
bool contains(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 p) {
    const float d1 = cross(a, b, p);
    const float d2 = cross(b, c, p);
    const float d3 = cross(c, a, p);
    const bool hasNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool hasPositive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(hasNegative && hasPositive);
}

// The clip holds its minimum in x, y and its maximum in z, w; the minimum edges belong to it and
// the maximum edges do not.
bool insideClip(const ImVec4& clip, ImVec2 p) {
    return p.x >= clip.x && p.y >= clip.y && p.x < clip.z && p.y < clip.w;
}

// A packed colour's red, green and blue as 0..255.
UiDriver::Color colorOf(ImU32 packed) {
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(packed);
    return UiDriver::Color{static_cast<int>(std::lround(c.x * 255)), static_cast<int>(std::lround(c.y * 255)),
                           static_cast<int>(std::lround(c.z * 255))};
}

// The part of a label Dear ImGui shows: up to a "##" that starts an id of its own.
std::string_view shownPart(std::string_view label) {
    // "Save##2" gives "Save". A label that starts with "##" comes back whole, so it is still found
    // by its full text.
    const std::size_t idStart = label.find("##");
    return idStart == std::string_view::npos || idStart == 0 ? label : label.substr(0, idStart);
}

} // namespace

// Dear ImGui, built for the tests with IMGUI_ENABLE_TEST_ENGINE, reports every
// item through these hooks.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* context, ImGuiID id, const ImRect& rect,
                                 const ImGuiLastItemData*) {
    if (UiDriver* driver = driverOf(context)) {
        driver->recordItemAdd(id, rect);
    }
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* context, ImGuiID id, const char* label,
                                  ImGuiItemStatusFlags flags) {
    if (UiDriver* driver = driverOf(context)) {
        driver->recordItemInfo(id, label, flags);
    }
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}

UiDriver::UiDriver(float width, float height) : width_(width), height_(height) {
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    // Tells Dear ImGui that textures can be updated on demand, so the font atlas need not be built
    // before the first frame. Nothing is uploaded here.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // A misuse of Dear ImGui fails the test that caused it instead of aborting the run.
    io.ConfigErrorRecoveryEnableAssert = false;
    io.ConfigErrorRecoveryEnableDebugLog = false;
    applyTheme();
    loadFonts();
    context_->TestEngine = this;
    context_->TestEngineHookItems = true;
}

UiDriver::~UiDriver() {
    context_->TestEngine = nullptr;
    ImGui::DestroyContext(context_);
}

void UiDriver::recordItemAdd(ImGuiID id, const ImRect& rect) {
    DrawnItem item;
    item.id = id;
    item.min = rect.Min;
    item.max = rect.Max;
    if (ImGuiWindow* window = context_->CurrentWindow) {
        item.window = window->Name;
    }
    pendingItems_.push_back(std::move(item));
}

void UiDriver::recordItemInfo(ImGuiID id, const char* label, int flags) {
    // An id can be submitted more than once in a frame, and the report belongs to its latest
    // submission, hence the search from the back. A report for an id that was not added is
    // dropped.
    for (auto it = pendingItems_.rbegin(); it != pendingItems_.rend(); ++it) {
        if (it->id == id) {
            it->label = label != nullptr ? label : "";
            it->statusFlags = flags;
            return;
        }
    }
}

void UiDriver::frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width_, height_);
    io.DeltaTime = 1.0f / 60.0f;
    pendingItems_.clear();
    // As the frame loop does: characters the last frame lacked, from the system's fonts.
    addWantedSystemFaces();
    ImGui::NewFrame();
    if (textCapture_) {
        // Depth 0: logging must not open tree nodes the user has not opened.
        ImGui::LogToBuffer(0);
    }
    draw();
    // Copied before LogFinish, which empties the log buffer.
    text_ = textCapture_ ? context_->LogBuffer.c_str() : "";
    // Dear ImGui ends logged lines with "\r\n" on Windows.
    std::erase(text_, '\r');
    if (textCapture_) {
        ImGui::LogFinish();
    }
    ImGui::Render();
    // Checked after Render, which also ends the frame, so errors found while closing it count too.
    if (context_->ErrorCountCurrentFrame > 0) {
        ADD_FAILURE() << "Dear ImGui reported " << context_->ErrorCountCurrentFrame
                      << " usage error(s) in a frame";
    }
    // Published only now, so a query made inside draw still sees the previous frame's items.
    items_ = std::move(pendingItems_);
    pendingItems_.clear();

    triangles_.clear();
    glyphs_.clear();
    // Plain shapes take their texture coordinates from the atlas's white pixel. A triangle whose
    // first corner lies elsewhere in the texture is kept as a glyph.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const ImDrawData* data = ImGui::GetDrawData();
    for (const ImDrawList* list : data->CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback != nullptr) {
                continue;
            }
            for (unsigned int i = 0; i + 2 < command.ElemCount; i += 3) {
                // Both offsets apply: with IdxOffset 6, i 3 and VtxOffset 100, index entry 9 is
                // read, and if it holds 2, the corner is vertex 102.
                const ImDrawVert& a =
                    list->VtxBuffer[list->IdxBuffer[command.IdxOffset + i] + command.VtxOffset];
                const ImDrawVert& b =
                    list->VtxBuffer[list->IdxBuffer[command.IdxOffset + i + 1] + command.VtxOffset];
                const ImDrawVert& c =
                    list->VtxBuffer[list->IdxBuffer[command.IdxOffset + i + 2] + command.VtxOffset];
                const bool untextured = a.uv.x == white.x && a.uv.y == white.y;
                if (!untextured) {
                    // A glyph is a rectangle of two triangles, each with the whole rectangle as
                    // its box, so it is stored twice. The glyph queries give the same answer
                    // either way.
                    ImRect box(a.pos, a.pos);
                    box.Add(b.pos);
                    box.Add(c.pos);
                    glyphs_.push_back({box, a.col});
                    continue;
                }
                // Anti-aliased fringes fade to transparent at their outer edge; keep
                // only the triangles whose corners all carry the same colour.
                if (a.col != b.col || b.col != c.col) {
                    continue;
                }
                // Kept in drawing order, which colorAt needs for blending.
                triangles_.push_back({a.pos, b.pos, c.pos, a.col, command.ClipRect});
            }
        }
    }
}

void UiDriver::frame(AppState& app) {
    // As the frame loop does: the zoom asked for in the last frame applies from this one.
    if (ImGui::GetStyle().FontScaleMain != app.zoom) {
        // Passes the present DPI scale back in, so that only the zoom changes.
        applyTheme(ImGui::GetStyle().FontScaleDpi, app.zoom);
    }
    frame([&] { app.drawMainWindow(width_, height_); });
}

void UiDriver::pressKeys(AppState& app, ImGuiKeyChord chord) {
    const auto send = [chord](bool down) {
        ImGuiIO& io = ImGui::GetIO();
        // Modifiers go first, so for Ctrl+S the S arrives with Ctrl already down. The frame
        // between press and release lets the interface see the keys held.
        for (const ImGuiKey modifier : {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super}) {
            if ((chord & modifier) != 0) {
                io.AddKeyEvent(modifier, down);
            }
        }
        io.AddKeyEvent(static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_), down);
    };
    ImGui::SetCurrentContext(context_);
    send(true);
    frame(app);
    send(false);
    frame(app);
}

void UiDriver::frames(AppState& app, int count) {
    for (int i = 0; i < count; ++i) {
        frame(app);
    }
}

void UiDriver::moveMouse(ImVec2 position) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddMousePosEvent(position.x, position.y);
}

void UiDriver::pressMouse(ImGuiMouseButton button) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddMouseButtonEvent(button, true);
}

void UiDriver::releaseMouse(ImGuiMouseButton button) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddMouseButtonEvent(button, false);
}

void UiDriver::click(AppState& app, ImVec2 position) {
    moveMouse(position);
    frame(app);
    pressMouse();
    frame(app);
    releaseMouse();
    frame(app);
}

void UiDriver::clickItem(AppState& app, std::string_view label) {
    // The centre is taken before the first frame replaces the items. With no such item the test
    // fails, but the click still runs, at (0, 0).
    click(app, item(label).center());
}

// The second press comes two frames after the first, about 0.033 s, at the same spot and so well
// within Dear ImGui's default double-click time of 0.3 s.
void UiDriver::doubleClick(AppState& app, ImVec2 position) {
    moveMouse(position);
    frame(app);
    for (int i = 0; i < 2; ++i) {
        pressMouse();
        frame(app);
        releaseMouse();
        frame(app);
    }
}

// The first match in submission order wins, even if a later item matches by its whole label. The
// pointer holds only until the next frame.
const DrawnItem* UiDriver::findItem(std::string_view label) const {
    for (const DrawnItem& drawn : items_) {
        if (drawn.label == label || shownPart(drawn.label) == label) {
            return &drawn;
        }
    }
    return nullptr;
}

const DrawnItem& UiDriver::item(std::string_view label) const {
    const DrawnItem* found = findItem(label);
    if (found == nullptr) {
        ADD_FAILURE() << "no item labelled \"" << label << "\" in the last frame";
        // The failure above does not stop the test, so the caller needs a reference that stays
        // valid.
        static const DrawnItem none;
        return none;
    }
    return *found;
}

UiDriver::Color UiDriver::colorAt(ImVec2 point) const {
    // The frame loop clears to the window background before rendering.
    float r = 0.09f * 255, g = 0.09f * 255, b = 0.11f * 255;
    for (const Triangle& triangle : triangles_) {
        if (!insideClip(triangle.clip, point) || !contains(triangle.a, triangle.b, triangle.c, point)) {
            continue;
        }
        const ImVec4 c = ImGui::ColorConvertU32ToFloat4(triangle.color);
        // Blends over what lies below: white with alpha 128 over the initial red of 22.95 gives
        // 128 + 22.95 * 127/255, about 139.4, so 139.
        r = c.x * 255 * c.w + r * (1 - c.w);
        g = c.y * 255 * c.w + g * (1 - c.w);
        b = c.z * 255 * c.w + b * (1 - c.w);
    }
    return Color{static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                 static_cast<int>(std::lround(b))};
}

// A glyph belongs to the area that holds its centre, but its whole box is added, so the bounds can
// reach past the area. Colours are compared without alpha, so faded text matches too.
std::optional<ImRect> UiDriver::glyphBounds(const ImRect& area, std::optional<Color> color) const {
    std::optional<ImRect> bounds;
    for (const Glyph& glyph : glyphs_) {
        if (!area.Contains(glyph.box.GetCenter()) || (color && colorOf(glyph.color) != *color)) {
            continue;
        }
        if (bounds) {
            bounds->Add(glyph.box);
        } else {
            bounds = glyph.box;
        }
    }
    return bounds;
}

std::vector<UiDriver::Color> UiDriver::glyphColors(const ImRect& area) const {
    std::vector<Color> colors;
    for (const Glyph& glyph : glyphs_) {
        if (!area.Contains(glyph.box.GetCenter())) {
            continue;
        }
        const Color color = colorOf(glyph.color);
        // Colours come in the order they were first drawn; those that differ only in alpha count
        // as one.
        if (std::find(colors.begin(), colors.end(), color) == colors.end()) {
            colors.push_back(color);
        }
    }
    return colors;
}
