// What the programs' manifest, which the test programs carry too, declares
// for the process before any of its code runs; and what the shipped
// programs tell Explorer about themselves.
#include "common/version.h"
#include "platform/windows/wide_text.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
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

// What the process's own activation context, the one its manifest made,
// answers for `what`; empty when nothing. (No handle and no flag name it;
// Wine has no active one to ask for at start.)
std::vector<char> activationContextInformation(ULONG what) {
    SIZE_T needed = 0;
    QueryActCtxW(0, nullptr, nullptr, what, nullptr, 0, &needed);
    std::vector<char> information(needed);
    if (needed == 0 || QueryActCtxW(0, nullptr, nullptr, what, information.data(), needed, &needed) == 0) {
        return {};
    }
    return information;
}

constexpr wchar_t settings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr wchar_t settings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

TEST(ManifestWindowsTest, NarrowTextIsUtf8EachMonitorsDpiIsHonouredAndLongPathsAreTaken) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    // Wine calls every process aware of each monitor, so the declarations
    // themselves are what is checked.
    EXPECT_EQ(manifestSetting(settings2016, L"dpiAwareness"), L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(manifestSetting(settings2005, L"dpiAware"), L"true/pm");
    EXPECT_EQ(manifestSetting(settings2016, L"longPathAware"), L"true");
}

TEST(ManifestWindowsTest, TheProgramsAreForWindows10And11AndRunAsTheirUser) {
    // The element's layout grew a field in later SDKs: the identifier is
    // looked for in the answer, wherever it sits.
    constexpr GUID windows10 = {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    const std::vector<char> compatibility =
        activationContextInformation(CompatibilityInformationInActivationContext);
    ASSERT_GE(compatibility.size(), sizeof(DWORD) + sizeof(GUID));
    DWORD elements = 0;
    std::memcpy(&elements, compatibility.data(), sizeof elements);
    EXPECT_EQ(elements, 1u);
    const auto* bytes = reinterpret_cast<const char*>(&windows10);
    EXPECT_NE(std::search(compatibility.begin(), compatibility.end(), bytes, bytes + sizeof windows10),
              compatibility.end());

    const std::vector<char> runLevel = activationContextInformation(RunlevelInformationInActivationContext);
    ASSERT_GE(runLevel.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
    std::memcpy(&level, runLevel.data(), sizeof level);
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

// A built program by the Unix path CMake gave, through Wine's drive Z:.
std::wstring builtProgram(const char* unixPath) {
    std::wstring path = L"Z:" + toWide(unixPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The program's version resource, as Explorer's Details tab reads it.
class VersionResource {
  public:
    explicit VersionResource(const std::wstring& program) {
        DWORD ignored = 0;
        data_.resize(GetFileVersionInfoSizeW(program.c_str(), &ignored));
        if (data_.empty() ||
            GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()) == 0) {
            data_.clear();
        }
    }
    bool found() const { return !data_.empty(); }

    // A text under the resource's first translation; empty when missing.
    std::wstring text(const wchar_t* name) const {
        struct Translation {
            WORD language;
            WORD codePage;
        };
        void* found = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &found, &length) == 0 ||
            length < sizeof(Translation)) {
            return {};
        }
        const Translation translation = *static_cast<const Translation*>(found);
        wchar_t block[64];
        swprintf(block, std::size(block), L"\\StringFileInfo\\%04x%04x\\%ls", translation.language,
                 translation.codePage, name);
        if (VerQueryValueW(data_.data(), block, &found, &length) == 0 || length == 0) {
            return {};
        }
        return std::wstring(static_cast<const wchar_t*>(found));
    }

    // The numeric version, major.minor.patch.build, as installers compare it.
    std::wstring number() const {
        void* found = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data_.data(), L"\\", &found, &length) == 0 || length < sizeof(VS_FIXEDFILEINFO)) {
            return {};
        }
        const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(found);
        EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
        return std::to_wstring(HIWORD(fixed.dwFileVersionMS)) + L"." +
               std::to_wstring(LOWORD(fixed.dwFileVersionMS)) + L"." +
               std::to_wstring(HIWORD(fixed.dwFileVersionLS)) + L"." +
               std::to_wstring(LOWORD(fixed.dwFileVersionLS));
    }

  private:
    std::vector<char> data_;
};

TEST(ProgramResourcesTest, EachProgramNamesQuarvelItsVersionWhatItIsAndHasTheIcon) {
    struct Case {
        const char* path;
        const wchar_t* file;
        const wchar_t* description;
    };
    const Case cases[] = {
        {QUARVEL_PROGRAM, L"quarvel.exe", L"Quarvel disk-space analyser"},
        {QUARVEL_SCAN_PROGRAM, L"quarvel-scan.exe", L"Quarvel folder scan for the command line"},
    };
    const std::wstring version = toWide(quarvelVersion);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::wstring program = builtProgram(c.path);
        const VersionResource resource(program);
        ASSERT_TRUE(resource.found()) << GetLastError();
        EXPECT_EQ(resource.text(L"ProductName"), L"Quarvel");
        EXPECT_EQ(resource.text(L"FileDescription"), c.description);
        EXPECT_EQ(resource.text(L"OriginalFilename"), c.file);
        EXPECT_EQ(resource.text(L"FileVersion"), version);
        EXPECT_EQ(resource.text(L"ProductVersion"), version);
        EXPECT_EQ(resource.number(), version + L".0");

        const HMODULE image = LoadLibraryExW(program.c_str(), nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr) << GetLastError();
        EXPECT_NE(FindResourceW(image, L"GLFW_ICON", MAKEINTRESOURCEW(14)), nullptr) << "RT_GROUP_ICON";
        const HICON icon = static_cast<HICON>(LoadImageW(image, L"GLFW_ICON", IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(icon, nullptr) << "a 32 x 32 picture in the icon";
        if (icon != nullptr) {
            DestroyIcon(icon);
        }
        FreeLibrary(image);
    }
}

} // namespace
