#include "app/app_state.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/theme.h"
#include "common/version.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const WindowOptions options = parseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
        std::fwrite(windowCommandUsage.data(), 1, windowCommandUsage.size(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quarvel %s\n", quarvelVersion);
        return 0;
    }
    GLFWwindow* window = nullptr;
    if (!initApplication(window)) {
        return -1;
    }
    applyTheme();
    // Built after the GUI and destroyed after its shutdown: a scan still
    // running when the window closes is stopped and waited for here.
    AppState app;
    runFrameLoop(window, app);
    shutdownApplication(window);
    return 0;
}
