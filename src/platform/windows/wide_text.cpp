/*
 * Converts text between UTF-8 and the UTF-16 that Win32 takes, and turns paths into their extended
 * form. Both conversions call the system twice, first for the size and then for the text, and give
 * an empty string when they fail.
 */
#include "platform/windows/wide_text.h"

#include <climits>
#include <windows.h>

std::wstring toWide(std::string_view utf8) {
    // The system calls take the length as an int and fail on zero.
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    }
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
    }
    return utf8;
}

std::wstring extendedPath(std::string_view path) {
    const std::wstring wide = toWide(path);
    // Already an extended or device path, which must not be prefixed again.
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
        return wide;
    }
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD written = size > 0 ? GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
    // Success returns the length without the terminator, hence less than size; otherwise the path
    // is returned as it was given.
    if (written == 0 || written >= size) {
        return wide;
    }
    full.resize(written);
    if (full.starts_with(L"\\\\")) {
        // "\\server\share" becomes "\\?\UNC\server\share": the two leading backslashes give way to
        // the prefix.
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}
