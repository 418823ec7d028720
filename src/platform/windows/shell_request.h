#pragma once

#include <string>

// What the hand-off asks ShellExecuteW to do, as UTF-16 text.
struct ShellRequest {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters; // empty: none
};

// "explore" on the folder itself.
ShellRequest exploreFolderRequest(const std::string& path);

// explorer.exe with /select, and the path in double quotes, which a Windows
// path cannot hold, so the quoting cannot be broken out of.
ShellRequest selectFileRequest(const std::string& path);
