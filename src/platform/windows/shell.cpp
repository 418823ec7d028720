#include "platform/shell.h"

#include <shellapi.h>
#include <windows.h>

namespace {

// One UTF-16 unit per byte, nothing added or removed.
std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

} // namespace

void openFolderInExplorer(const std::string& path) {
    ShellExecuteW(nullptr, L"explore", widen(path).c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

void selectFileInExplorer(const std::string& path) {
    // Windows paths cannot hold a double quote, so the quoting cannot be broken out of.
    const std::wstring parameters = L"/select,\"" + widen(path) + L"\"";
    ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWDEFAULT);
}
