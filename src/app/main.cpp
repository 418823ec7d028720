#include "app/app_state.h"
#include "app/application.h"
#include "app/theme.h"

int main() {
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
