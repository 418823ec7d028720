#include "platform/shell.h"

#include "platform/windows/shell_request.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace {

// ShellExecuteW returns a value above 32 when it started what was asked.
void execute(const ShellRequest& request, const HandOffFailed& failed) {
    const HINSTANCE result = ShellExecuteW(nullptr, request.verb.c_str(), request.file.c_str(),
                                           request.parameters.empty() ? nullptr : request.parameters.c_str(),
                                           nullptr, SW_SHOWDEFAULT);
    if (reinterpret_cast<INT_PTR>(result) <= 32 && failed) {
        failed();
    }
}

} // namespace

ShellRequest exploreFolderRequest(const std::string& path) {
    return {L"explore", toWide(path), {}};
}

ShellRequest selectFileRequest(const std::string& path) {
    return {L"open", L"explorer.exe", L"/select,\"" + toWide(path) + L"\""};
}

void openFolderInExplorer(const std::string& path, const HandOffFailed& failed) {
    execute(exploreFolderRequest(path), failed);
}

void selectFileInExplorer(const std::string& path, const HandOffFailed& failed) {
    execute(selectFileRequest(path), failed);
}
