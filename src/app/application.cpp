#include "app/application.h"

#include "app/app_state.h"
#include "app/fonts.h"
#include "app/frame_pacing.h"
#include "app/imgui_internals.h"
#include "app/interface_scale.h"
#include "app/theme.h"
#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"

#include <GLFW/glfw3.h>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

// GLFW's description of the error of the last call that failed on this thread.
std::string lastGlfwError() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description != nullptr ? description : "GLFW gave no reason";
}

// The size the window opens at on the primary monitor, where the window
// manager puts a new window.
WindowSize sizeForPrimaryMonitor() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) {
        return firstWindowSize(1.0f, 0, 0);
    }
    float scale = 1.0f;
    float unused = 1.0f;
    glfwGetMonitorContentScale(monitor, &scale, &unused);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    return firstWindowSize(scale, width, height);
}

float contentScaleOf(GLFWwindow* window) {
    float scale = 1.0f;
    float unused = 1.0f;
    glfwGetWindowContentScale(window, &scale, &unused);
    return scale > 0 ? scale : 1.0f;
}

} // namespace

bool initApplication(GLFWwindow*& window, std::string& failure) {
    if (!glfwInit()) {
        failure = lastGlfwError();
        return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    const WindowSize size = sizeForPrimaryMonitor();
    window = glfwCreateWindow(size.width, size.height, "Quarvel", nullptr, nullptr);
    if (window == nullptr) {
        failure = lastGlfwError();
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // nothing is kept between runs
    applyTheme(contentScaleOf(window));
    loadFonts();

    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    return true;
}

void shutdownApplication(GLFWwindow* window) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
}

namespace {

// Wakes the loop from any thread, until the window goes: a worker still
// running then (a scan, a cleaning job) must not post to a terminated GLFW.
class LoopWaker {
  public:
    void wake() {
        std::lock_guard lock(mutex_);
        if (open_) {
            glfwPostEmptyEvent();
        }
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }

  private:
    std::mutex mutex_;
    bool open_ = true; // guarded by mutex_
};

} // namespace

void runFrameLoop(GLFWwindow* window, AppState& app) {
    using Clock = std::chrono::steady_clock;
    const auto waker = std::make_shared<LoopWaker>();
    app.setNewsHandler([waker] { waker->wake(); });
    if (app.scanAtStart) {
        app.scan.startScan(app.scanRoot);
    }
    // The start counts as a change, so the first frames settle the layout,
    // but not as input, and neither do the focus and the pointer's position
    // that the window's appearance brings: drawing without a pause for the
    // time input takes to play out would, with `quarvel PATH`, take both
    // cores from the first quarter second of the scan for frames that show
    // nothing new.
    Clock::time_point lastInput = Clock::now() - inputSettleTime;
    int framesSinceChange = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    AppState::BackgroundWork lastWork = app.backgroundWork();
    float contentScale = contentScaleOf(window);
    float zoom = app.zoom;
    while (!glfwWindowShouldClose(window)) {
        const Clock::time_point frameStart = Clock::now();
        glfwPollEvents();
        // The window moved to a screen of another density, or the user zoomed.
        bool changed = false;
        if (const float scale = contentScaleOf(window); scale != contentScale || app.zoom != zoom) {
            contentScale = scale;
            zoom = app.zoom;
            applyTheme(contentScale, zoom);
            changed = true;
        }
        // Characters that the last frame showed as boxes, now from the system's fonts.
        changed = addWantedSystemFaces() || changed;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        if (inputThatPlaysOutQueued()) {
            lastInput = Clock::now();
        }
        ImGui::NewFrame();
        app.drawMainWindow(window);
        ImGui::Render();

        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        // The main window paints no background of its own: the clear is it.
        const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        glClearColor(background.x, background.y, background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);

        // With nothing moving on screen the loop waits for input, a worker's
        // news or the next refresh of the drive figures instead of drawing again.
        const AppState::BackgroundWork work = app.backgroundWork();
        if (changed || width != lastWidth || height != lastHeight || work != lastWork) {
            framesSinceChange = 0;
        }
        lastWidth = width;
        lastHeight = height;
        lastWork = work;
        FrameActivity activity;
        activity.inputPending = inputQueued() || ImGui::IsAnyMouseDown();
        activity.sinceInput = Clock::now() - lastInput;
        activity.framesSinceChange = ++framesSinceChange;
        const bool settling = imguiSettling();
        activity.animating = app.animating() || settling;
        activity.untilAnimationChanges = settling ? std::chrono::nanoseconds{0} : app.untilAnimationChanges();
        activity.scanning = work.scanning;
        activity.lastFrameTook = Clock::now() - frameStart;
        activity.untilRefresh = timeUntilRefresh(app.driveStatus, Clock::now());
        // Woken early, the loop draws at once or waits out the rest of the
        // wait. A wait that ran out for the drive figures alone draws only
        // when the figures would show a change.
        for (bool draw = false; !draw;) {
            const std::chrono::nanoseconds wait = frameWait(activity);
            if (wait <= std::chrono::nanoseconds{0}) {
                break;
            }
            const Clock::time_point due = Clock::now() + wait;
            while (!draw) {
                const Clock::time_point now = Clock::now();
                if (now >= due) {
                    break;
                }
                glfwWaitEventsTimeout(std::chrono::duration<double>(due - now).count());
                glfwGetFramebufferSize(window, &width, &height);
                const Wake wake{.input = inputQueued() || glfwWindowShouldClose(window) ||
                                         width != lastWidth || height != lastHeight,
                                .workChanged = app.backgroundWork() != work,
                                .scanning = work.scanning,
                                .timedOut = Clock::now() >= due};
                draw = wakeDrawsAtOnce(wake);
            }
            draw = draw || activity.animating || work != AppState::BackgroundWork{} ||
                   !app.refreshDriveStatusUnseen();
            activity.untilRefresh = timeUntilRefresh(app.driveStatus, Clock::now());
        }
    }
    waker->close();
}
