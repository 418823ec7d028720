#pragma once

#include "app/drive_status.h"
#include "platform/shell.h"
#include "platform/volume.h"
#include "scan/scan_state.h"
#include "tools/junk_cleaner.h"
#include "tools/memory_panel.h"
#include "views/item_actions.h"
#include "views/view_cache.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

enum class Tab : std::int32_t { Overview = 0, Folders = 1, LargeFiles = 2, Cleanup = 3, Ram = 4 };
inline constexpr int tabCount = 5;

const char* tabLabel(Tab tab);

// The single application object. Its operations draw the whole interface and
// run on the UI thread; `scan`, `junkCleaner` and `memoryPanel` each own a
// worker thread, which `stopWork` ends.
struct AppState {
    ScanState scan;
    DriveStatus driveStatus;
    Tab activeTab = Tab::Overview;
    bool cleanConfirmRequested = false;
    // What the disk views keep of the published tree between frames, and the
    // one gate through which they take the published results.
    ViewCache views;
    // The folder the scan button scans and whose volume the storage status
    // shows: the system drive unless the command line chose a folder.
    std::string scanRoot;
    // Why the folder the command line asked for is not the one scanned;
    // shown under the scan button until a scan starts.
    std::string scanRootNotice;
    // The command line named a folder, which is scanned as soon as the
    // frame loop runs.
    bool scanAtStart = false;
    // The volumes the Overview offers, read again each time its list opens
    // (a seam the tests fill).
    std::function<std::vector<MountedVolume>()> listVolumes = mountedVolumes;
    std::vector<MountedVolume> volumes;
    // The folder whose menu a right click on the folder map opened, by its
    // place and path, which stay right whatever tree is published meanwhile.
    ShownEntry mapMenuItem;
    // How the folder map is laid out, as its switch last chose.
    MapLayout mapLayout = MapLayout::Strips;
    // The folder under the mouse at the last click on the map, by its path:
    // that click zoomed the map, so the second click of a double-click
    // lands on another tile, and the double-click opens this one.
    std::string mapClickFolder;
    // The desktop's folder chooser (a seam the tests fill) and its answer,
    // which arrives on another thread.
    std::function<void(const FolderChosen&)> showFolderChooser = chooseFolder;
    struct ChooserAnswer {
        std::mutex mutex;
        bool open = false;                  // guarded by mutex
        std::optional<FolderChoice> answer; // guarded by mutex
    };
    std::shared_ptr<ChooserAnswer> chooser = std::make_shared<ChooserAnswer>();
    // The Cleanup and Ram tabs' own state for the whole run.
    JunkCleaner junkCleaner;
    MemoryPanel memoryPanel;
    // What the disk views do to the items they show: removals and rescans.
    ItemActions items;
    // The user's zoom of the whole interface (Ctrl with plus, minus or 0),
    // on top of the screen's density; applied between frames.
    float zoom = 1.0f;
    // The last hand-off to the file manager reached none; set on the
    // thread that learnt it, read by the frames until the next hand-off.
    std::shared_ptr<std::atomic<bool>> handOffFailed = std::make_shared<std::atomic<bool>>(false);
    // Called whenever a worker has news, from its thread (setNewsHandler).
    std::function<void()> news;

    AppState();

    // Stops the scan, a cleaning job (between two entries) and a trim, and
    // waits for their threads, so that none outlives the window and the GUI
    // it reports to. Called once the frame loop has ended.
    void stopWork();

    // Reads the window's size from GLFW and draws the interface at that size.
    void drawMainWindow(GLFWwindow* window);
    // Draws the whole interface for a window of the given size; called once
    // per frame between ImGui::NewFrame and ImGui::Render.
    void drawMainWindow(float width, float height);
    void drawNavigationBar(float width);
    void takeZoomKeys();
    void refreshDriveStatus(const std::string& path);
    // Between frames, when the drive figures are due: refreshes them and
    // tells whether the next frame would look like the last one, so that it
    // need not be drawn. Not on the Ram tab, whose frames also read the
    // memory load.
    bool refreshDriveStatusUnseen();
    // Whether something on screen moves by itself: the Ram gauge gliding
    // towards the load while its tab is shown.
    bool animating() const;
    // While animating, until the gauge next changes what it shows.
    std::chrono::nanoseconds untilAnimationChanges() const;
    // The background work under way, whose end brings new things to show.
    struct BackgroundWork {
        bool scanning = false;
        bool cleaning = false; // a cleaning job, until the Cleanup tab has taken in its end
        bool trimming = false;
        bool actingOnItems = false; // a removal or a folder scanned again, until its end is taken in
        bool operator==(const BackgroundWork&) const = default;
    };
    BackgroundWork backgroundWork() const;
    // Called on the workers' threads whenever they have news to show: the
    // scan, the cleaner and the working-set trim. Set before any work starts.
    void setNewsHandler(const std::function<void()>& handler);
    // What a view hands to a hand-off (platform/shell.h): clears the last
    // failure and, should this hand-off reach no file manager, marks it and
    // wakes the frame loop.
    HandOffFailed handOffReport();
    // Makes `root` the folder the scan button scans and scans it.
    void scanFrom(const std::string& root);
    // Shows the folder chooser, unless it is open already.
    void openFolderChooser();
    bool folderChooserOpen();
    // Scans the folder the chooser gave, or says why none could be chosen.
    void takeChosenFolder();

    // Each tab gets the window's width and its height less the 58 pixels of
    // the navigation bar, and draws from the cursor the main window leaves.
    void drawOverviewTab(float width, float height);
    void drawScanChoices();
    void drawFoldersTab(float width, float height);
    void takeDeleteKey();
    void drawLargeFilesTab(float width, float height);
    void drawCleanupTab(float width, float height);
    void drawRamTab(float width, float height);
};
