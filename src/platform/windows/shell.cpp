#include "platform/shell.h"

#include "platform/windows/shell_request.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace {

void execute(const ShellRequest& request) {
    ShellExecuteW(nullptr, request.verb.c_str(), request.file.c_str(),
                  request.parameters.empty() ? nullptr : request.parameters.c_str(), nullptr, SW_SHOWDEFAULT);
}

} // namespace

ShellRequest exploreFolderRequest(const std::string& path) {
    return {L"explore", toWide(path), {}};
}

ShellRequest selectFileRequest(const std::string& path) {
    return {L"open", L"explorer.exe", L"/select,\"" + toWide(path) + L"\""};
}

void openFolderInExplorer(const std::string& path) {
    execute(exploreFolderRequest(path));
}

void selectFileInExplorer(const std::string& path) {
    execute(selectFileRequest(path));
}
