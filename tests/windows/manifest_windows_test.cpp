// What the programs' manifest, which the test programs carry too, declares
// for the process before any of its code runs.
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// A setting of the process's manifest; empty when it has none.
std::wstring manifestSetting(const wchar_t* schema, const wchar_t* name) {
    wchar_t value[64];
    SIZE_T written = 0;
    if (QueryActCtxSettingsW(0, nullptr, schema, name, value, std::size(value), &written) == 0) {
        return {};
    }
    return value;
}

TEST(ManifestWindowsTest, NarrowTextIsUtf8AndEachMonitorsDpiIsHonoured) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    // Wine calls every process aware of each monitor, so the declarations
    // themselves are what is checked.
    EXPECT_EQ(manifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(manifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
              L"true/pm");
}

} // namespace
