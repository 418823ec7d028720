// The AppState operations that draw nothing; the drawing ones are in
// main_window.cpp and in each tab's file.

#include "app/app_state.h"

#include "platform/volume.h"
#include "platform/wording.h"
#include "tools/junk_cleaner.h"
#include "tools/memory_panel.h"

#include <array>
#include <chrono>
#include <utility>

namespace {

constexpr std::array<const char*, tabCount> tabLabels{"Overview", "Folders", "Large Files", "Cleanup", "Ram"};

} // namespace

const char* tabLabel(Tab tab) {
    return tabLabels.at(static_cast<std::size_t>(tab));
}

AppState::AppState() : scanRoot(systemDrivePath()) {
    // Ten seconds back lies beyond the two-second refresh interval, so the time alone would make
    // the first query due, as `queried` being false already does.
    driveStatus.lastQuery = std::chrono::steady_clock::now() - std::chrono::seconds(10);
}

bool AppState::animating() const {
    return activeTab == Tab::Ram && !gaugeSettled(memoryPanel.smoothedLoad, memoryPanel.loadPercent);
}

std::chrono::nanoseconds AppState::untilAnimationChanges() const {
    return untilGaugeChanges(memoryPanel.smoothedLoad, memoryPanel.loadPercent);
}

AppState::BackgroundWork AppState::backgroundWork() const {
    return {.scanning = scan.scanning,
            .cleaning = junkWorkRunning(junkCleaner),
            .trimming = trimRunning(memoryPanel),
            .actingOnItems = itemWorkRunning(items)};
}

void AppState::setNewsHandler(const std::function<void()>& handler) {
    // Kept here too because handOffReport and openFolderChooser copy it into their callbacks; a
    // callback made before this call keeps the earlier, possibly empty, handler.
    news = handler;
    scan.setNewsHandler(handler);
    junkCleaner.hasNews = handler;
    memoryPanel.hasNews = handler;
    items.hasNews = handler;
    items.branchScan.setNewsHandler(handler);
}

HandOffFailed AppState::handOffReport() {
    handOffFailed->store(false);
    // The callback shares ownership of the flag and holds its own copy of the handler, so it reads
    // nothing of this object when it runs on another thread.
    return [failed = handOffFailed, wake = news] {
        failed->store(true);
        if (wake) {
            wake();
        }
    };
}

void AppState::scanFrom(const std::string& root) {
    scanRoot = root;
    scanRootNotice.clear();
    scan.startScan(scanRoot);
}

void AppState::openFolderChooser() {
    {
        // The lock ends before the chooser is shown, since the answer callback takes the same
        // mutex and would deadlock if it ran within that call.
        std::lock_guard lock(chooser->mutex);
        if (chooser->open) {
            return;
        }
        chooser->open = true;
        chooser->answer.reset();
    }
    showFolderChooser([answer = chooser, wake = news](const FolderChoice& choice) {
        {
            std::lock_guard lock(answer->mutex);
            answer->open = false;
            answer->answer = choice;
        }
        if (wake) {
            wake();
        }
    });
}

bool AppState::folderChooserOpen() {
    std::lock_guard lock(chooser->mutex);
    return chooser->open;
}

void AppState::takeChosenFolder() {
    std::optional<FolderChoice> choice;
    {
        std::lock_guard lock(chooser->mutex);
        // Emptied as it is read, so one answer starts one scan however often this is called.
        choice = std::exchange(chooser->answer, std::nullopt);
    }
    if (!choice) {
        return;
    }
    // A choice with neither a folder nor `unavailable` set changes nothing.
    if (choice->folder) {
        scanFrom(*choice->folder);
    } else if (choice->unavailable) {
        scanRootNotice = folderChooserUnavailableText();
    }
}

void AppState::stopWork() {
    scan.stopScan();
    stopItemWork(items);
    // Both workers are asked to stop before either is joined, so they wind down side by side.
    // Joining a thread that was never started would throw, hence the joinable checks.
    junkCleaner.worker.request_stop();
    memoryPanel.trimmer.request_stop();
    if (junkCleaner.worker.joinable()) {
        junkCleaner.worker.join();
    }
    if (memoryPanel.trimmer.joinable()) {
        memoryPanel.trimmer.join();
    }
}
