#include "platform/program_files.h"

// Windows tells a program by its extension alone, and the shared list has
// every one of them.
ProgramFileRules programFileRules() {
    return {};
}
