// quarvel-scan's text on a console and through a pipe, under Wine as on Windows.
#include "platform/windows/console_text.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Single-width letters only: a console may give a wide character two cells.
constexpr char names[] =
    "Zo\xc3\xab \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";

TEST(ConsoleTextTest, PiecesJoinBackToTheTextAndNeverSplitASurrogatePair) {
    // U+1F600 is a pair; each limit puts a boundary in a different place.
    const std::string text = "a\xf0\x9f\x98\x80"
                             "bc\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
                             "d";
    for (const std::size_t limit : {1u, 2u, 3u, 4u, 100u}) {
        std::wstring joined;
        for (const std::wstring& piece : consolePieces(text, limit)) {
            ASSERT_FALSE(piece.empty()) << limit;
            EXPECT_LE(piece.size(), std::max<std::size_t>(limit, 2)) << limit;
            EXPECT_FALSE(IS_HIGH_SURROGATE(piece.back())) << "limit " << limit;
            EXPECT_FALSE(IS_LOW_SURROGATE(piece.front())) << "limit " << limit;
            joined += piece;
        }
        EXPECT_EQ(joined, toWide(text)) << limit;
    }
    EXPECT_TRUE(consolePieces("", 8).empty());
}

TEST(ConsoleTextTest, OnlyAHandleWithAConsoleModeGetsCharacters) {
    EXPECT_EQ(consoleWriteFor(true), ConsoleWrite::Characters);
    EXPECT_EQ(consoleWriteFor(false), ConsoleWrite::Bytes);
}

TEST(ConsoleTextTest, AConsoleShowsTheNamesWhateverItsCodePage) {
    FreeConsole();
    ASSERT_NE(AllocConsole(), 0) << GetLastError();
    // A code page that has none of these letters: bytes would come out wrong.
    SetConsoleOutputCP(437);
    const UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                           nullptr));
    ASSERT_TRUE(console) << GetLastError();
    DWORD mode = 0;
    if (GetConsoleMode(console.get(), &mode) == 0) {
        // Wine without a display makes the console but gives its buffer no
        // console mode and reads nothing back from it.
        FreeConsole();
        GTEST_SKIP() << "the console made here cannot be read back (error " << GetLastError() << ")";
    }
    CONSOLE_SCREEN_BUFFER_INFO before;
    ASSERT_NE(GetConsoleScreenBufferInfo(console.get(), &before), 0);

    ASSERT_TRUE(writeUtf8To(console.get(), names));

    const std::wstring expected = toWide(names);
    std::wstring shown(expected.size(), L'\0');
    DWORD read = 0;
    ASSERT_NE(ReadConsoleOutputCharacterW(console.get(), shown.data(), static_cast<DWORD>(shown.size()),
                                          before.dwCursorPosition, &read),
              0);
    shown.resize(read);
    EXPECT_EQ(shown, expected);
    FreeConsole();
}

TEST(ConsoleTextTest, APipeGetsTheUtf8BytesAsTheyAre) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_NE(CreatePipe(&readEnd, &writeEnd, nullptr, 0), 0);
    const UniqueHandle reader(readEnd);
    UniqueHandle writer(writeEnd);

    ASSERT_TRUE(writeUtf8To(writer.get(), names));
    writer.reset();

    std::string received;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &read, nullptr) != 0 && read > 0) {
        received.append(buffer, read);
    }
    EXPECT_EQ(received, names);
}

} // namespace
