#include "windows/wine_unix.h"

#include "platform/windows/wide_text.h"

#include <algorithm>
#include <windows.h>

std::optional<std::string> unixPathOf(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    // Through void*, the one way to a function pointer of another type that
    // the compiler lets pass.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName != nullptr ? unixName(path.c_str()) : nullptr;
    if (name == nullptr) {
        return std::nullopt;
    }
    std::string found = name;
    HeapFree(GetProcessHeap(), 0, name);
    return found;
}

bool runUnixProgram(const std::string& program, std::initializer_list<std::string> arguments) {
    // Wine splits the command line as Windows does: double quotes group.
    std::wstring command = toWide(program);
    for (const std::string& argument : arguments) {
        command += L" \"" + toWide(argument) + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring file = L"Z:" + toWide(program);
    std::replace(file.begin(), file.end(), L'/', L'\\');
    if (!CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
