#pragma once

#include "platform/junk_files.h"

#include <string>

// Why a protected folder keeps what is asked of it, as the user reads it
// after the outcome ("Not cleaned: ", "Not removed: "): "it is the home folder
// /home/ann", "it lies in the system folder /usr", "it holds the user folder
// /home/ann/Pictures". `path` is what was asked about.
inline std::string refusalWords(const Refusal& refusal, const std::string& path) {
    const char* noun = "system folder";
    switch (refusal.kind) {
    case ProtectedKind::System:
        break;
    case ProtectedKind::Home:
        noun = "home folder";
        break;
    case ProtectedKind::UserFolder:
        noun = "user folder";
        break;
    case ProtectedKind::DriveRoot:
        noun = "root of the drive";
        break;
    }
    const char* relation = refusal.holds ? "holds" : path == refusal.folder ? "is" : "lies in";
    return std::string("it ") + relation + " the " + noun + " " + refusal.folder;
}
