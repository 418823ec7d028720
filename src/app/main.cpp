/*
 * Turns the command line into a run of the window program: bad arguments, help and version end it
 * before any window opens, and the rest goes from choosing the folder through set-up and the frame
 * loop to shutdown.
 */
#include "app/app_state.h"
#include "app/application.h"
#include "app/command_line.h"
#include "common/version.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const WindowOptions options = parseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "quarvel: %s\n%.*s", options.error.c_str(),
                     static_cast<int>(windowCommandUsage.size()), windowCommandUsage.data());
        return 2;
    }
    if (options.help) {
        std::fwrite(windowCommandUsage.data(), 1, windowCommandUsage.size(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quarvel %s\n", quarvelVersion);
        return 0;
    }
    GLFWwindow* window = nullptr;
    // Chosen before the window opens, so its notice reaches stderr even if the set-up then fails.
    const ScanRootChoice root = chooseScanRoot(options.path);
    if (!root.notice.empty()) {
        std::fprintf(stderr, "quarvel: %s\n", root.notice.c_str());
    }
    if (std::string failure; !initApplication(window, failure)) {
        std::fprintf(stderr, "quarvel: cannot open a window: %s\n", failure.c_str());
        return -1;
    }
    // Built after the GUI and destroyed after its shutdown; its workers are
    // stopped and waited for before the GUI goes.
    AppState app;
    app.scanRoot = root.path;
    app.scanRootNotice = root.notice;
    // A scan at the start is asked for only when a path was given and was accepted without a
    // notice.
    app.scanAtStart = !options.path.empty() && root.notice.empty();
    runFrameLoop(window, app);
    app.stopWork();
    shutdownApplication(window);
    return 0;
}
