// The Windows platform's decisions, with the Win32 results they rest on
// given by the test.
#include "platform/windows/junk_rules.h"
#include "platform/windows/reparse_rules.h"
#include "platform/windows/shell_request.h"
#include "platform/windows/wide_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr std::uint32_t tagMountPoint = 0xA0000003; // junctions and mounted volumes
constexpr std::uint32_t tagSymlink = 0xA000000C;
constexpr std::uint32_t tagAppExecLink = 0x8000001B;
constexpr std::uint32_t tagUnixSocket = 0x80000023;
constexpr std::uint32_t tagDedup = 0x80000013;
constexpr std::uint32_t tagCompressionOverlay = 0x80000017;
constexpr std::uint32_t tagCloud = 0x9000001A;
constexpr std::uint32_t tagCloud3 = 0x9000301A;
constexpr std::uint32_t tagCloudF = 0x9000F01A;

TEST(ReparseRulesTest, OnlyCloudDeduplicationAndCompressionTagsHoldDataInPlace) {
    for (const std::uint32_t tag : {tagDedup, tagCompressionOverlay, tagCloud, tagCloud3, tagCloudF}) {
        EXPECT_TRUE(holdsDataInPlace(tag)) << std::hex << tag;
    }
    // 0 is what Wine reports for its links.
    for (const std::uint32_t tag : {0u, tagMountPoint, tagSymlink, tagAppExecLink, tagUnixSocket, 0x9000001Bu,
                                    0x8000001Au, 0xFFFFFFFFu}) {
        EXPECT_FALSE(holdsDataInPlace(tag)) << std::hex << tag;
    }
}

TEST(ReparseRulesTest, TheWalkEntersPlainFoldersAndDataInPlaceButListsLinksWithoutEntering) {
    struct Case {
        ListedAttributes entry;
        WalkRole role;
    };
    const Case cases[] = {
        {{.directory = false, .reparsePoint = false, .reparseTag = 0}, WalkRole::File},
        {{.directory = false, .reparsePoint = true, .reparseTag = tagSymlink}, WalkRole::File},
        {{.directory = false, .reparsePoint = true, .reparseTag = tagCloud}, WalkRole::File},
        {{.directory = true, .reparsePoint = false, .reparseTag = 0}, WalkRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagCloud3}, WalkRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagDedup}, WalkRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = 0}, WalkRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagMountPoint}, WalkRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagSymlink}, WalkRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagAppExecLink}, WalkRole::FolderNotEntered},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walkRoleOf(c.entry), c.role) << c.entry.directory << " " << std::hex << c.entry.reparseTag;
    }
}

TEST(ReparseRulesTest, OnlyASymbolicLinkIsAFileLinkThatCountsNothing) {
    EXPECT_TRUE(isFileLinkTag(tagSymlink));
    for (const std::uint32_t tag :
         {0u, tagCloud, tagDedup, tagCompressionOverlay, tagAppExecLink, tagMountPoint}) {
        EXPECT_FALSE(isFileLinkTag(tag)) << std::hex << tag;
    }
}

TEST(ReparseRulesTest, TheCleanerNeverEntersAReparsePointOfAnyTag) {
    struct Case {
        ListedAttributes entry;
        CleanerRole role;
    };
    const Case cases[] = {
        {{.directory = false, .reparsePoint = false, .reparseTag = 0}, CleanerRole::File},
        {{.directory = false, .reparsePoint = true, .reparseTag = tagSymlink}, CleanerRole::File},
        {{.directory = true, .reparsePoint = false, .reparseTag = 0}, CleanerRole::Folder},
        {{.directory = true, .reparsePoint = true, .reparseTag = 0}, CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagMountPoint},
         CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagSymlink}, CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagCloud}, CleanerRole::FolderNotEntered},
        {{.directory = true, .reparsePoint = true, .reparseTag = tagDedup}, CleanerRole::FolderNotEntered},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleanerRoleOf(c.entry), c.role)
            << c.entry.directory << " " << std::hex << c.entry.reparseTag;
    }
}

TEST(ProtectedFoldersTest, TheFixedSystemFoldersAndWhereTheEnvironmentPutsThem) {
    const std::map<std::string, std::string> environment = {
        {"WINDIR", "D:\\WINNT"},          {"SystemRoot", "D:\\WINNT"},   {"USERPROFILE", "D:\\Users\\Zoë"},
        {"ProgramFiles", "D:\\Programs"}, {"ProgramData", "D:\\Shared"}, {"SystemDrive", "D:"},
        {"TEMP", "D:\\Users\\Zoë\\Temp"}};
    const auto folders = protectedFolderPaths([&](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it != environment.end() ? it->second.c_str() : nullptr;
    });
    for (const char* folder :
         {"C:\\", "C:\\Windows", "C:\\Users", "C:\\Program Files", "C:\\Program Files (x86)",
          "C:\\ProgramData", "D:\\WINNT", "D:\\Users\\Zoë", "D:\\Programs", "D:\\Shared", "D:\\"}) {
        EXPECT_NE(std::find(folders.begin(), folders.end(), folder), folders.end()) << folder;
    }
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "D:"), folders.end()) << "a drive without its root";
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "D:\\Users\\Zoë\\Temp"), folders.end());
}

TEST(ProtectedFoldersTest, UnsetOrEmptyVariablesAddNothing) {
    const auto folders = protectedFolderPaths(
        [](const char* name) -> const char* { return std::string(name) == "USERPROFILE" ? "" : nullptr; });
    EXPECT_EQ(folders.size(), 6u);
}

TEST(JunkRulesTest, OnlyADriveWithItsRootOrANetworkShareIsAnAbsolutePath) {
    for (const char* value :
         {"C:\\", "C:\\Windows", "d:/temp", "\\\\server\\share\\temp", "//server/share"}) {
        EXPECT_TRUE(isAbsolutePath(value)) << value;
    }
    for (const char* value :
         {"", ".", "Temp", "..\\Temp", "C:", "C:Temp", "\\Temp", "/tmp", "\\\\", "1:\\x"}) {
        EXPECT_FALSE(isAbsolutePath(value)) << value;
    }
    EXPECT_FALSE(isAbsolutePath(nullptr));
}

TEST(WideTextTest, Utf8AndUtf16ConvertExactlyBothWays) {
    const std::string utf8 = "Données 日本語 emoji_😀";
    const std::wstring utf16 = L"Donn\u00e9es \u65e5\u672c\u8a9e emoji_\U0001F600";
    EXPECT_EQ(toWide(utf8), utf16);
    EXPECT_EQ(toUtf8(utf16), utf8);
    EXPECT_EQ(toWide(""), L"");
    EXPECT_EQ(toUtf8(L""), "");
}

TEST(WideTextTest, AnUnpairedSurrogateShowsAsTheReplacementCharacter) {
    const std::wstring name = {L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0xDC00)};
    EXPECT_EQ(toUtf8(name), "a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD");
}

TEST(WideTextTest, BytesThatAreNotUtf8ShowAsTheReplacementCharacter) {
    EXPECT_EQ(toWide("a\xFF"
                     "b"),
              L"a\uFFFDb");
}

TEST(WideTextTest, ExtendedPathsAreAbsoluteWithThePrefixOfTheirKind) {
    EXPECT_EQ(extendedPath("C:\\"), L"\\\\?\\C:\\");
    EXPECT_EQ(extendedPath("C:\\Users\\Zoë\\..\\x"), L"\\\\?\\C:\\Users\\x");
    EXPECT_EQ(extendedPath("C:/a/b"), L"\\\\?\\C:\\a\\b");
    EXPECT_EQ(extendedPath("\\\\server\\share\\f"), L"\\\\?\\UNC\\server\\share\\f");
    EXPECT_EQ(extendedPath("\\\\?\\C:\\already"), L"\\\\?\\C:\\already");
}

TEST(ShellRequestTest, AFolderIsExploredByItsUtf16Path) {
    const ShellRequest request = exploreFolderRequest("C:\\Données\\日本語 😀");
    EXPECT_EQ(request.verb, L"explore");
    EXPECT_EQ(request.file, L"C:\\Donn\u00e9es\\\u65e5\u672c\u8a9e \U0001F600");
    EXPECT_EQ(request.parameters, L"");
}

TEST(ShellRequestTest, AFileIsShownSelectedByExplorerWithItsQuotedPath) {
    const ShellRequest request = selectFileRequest("C:\\My Files\\Zoë's film.mkv");
    EXPECT_EQ(request.verb, L"open");
    EXPECT_EQ(request.file, L"explorer.exe");
    EXPECT_EQ(request.parameters, L"/select,\"C:\\My Files\\Zo\u00eb's film.mkv\"");
}

} // namespace
