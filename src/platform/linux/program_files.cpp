#include "platform/program_files.h"

#include <array>

namespace {

// Shared libraries, the packages of the usual package managers and the
// self-contained installers and images that run as they are.
constexpr std::array<std::string_view, 7> linuxProgramExtensions{
    ".so", ".deb", ".rpm", ".appimage", ".flatpak", ".snap", ".run",
};

constexpr bool fitsTheLimit() {
    for (std::string_view extension : linuxProgramExtensions) {
        if (extension.size() > longestProgramExtension) {
            return false;
        }
    }
    return true;
}
static_assert(fitsTheLimit());

} // namespace

ProgramFileRules programFileRules() {
    return {linuxProgramExtensions, true};
}
