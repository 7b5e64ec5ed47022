/*
 * Checks the layer's window and message-box calls against the simulated machine. Windows are added
 * with AddWindow and searched by class and title. Message boxes are recorded in the machine's
 * boxes list and answered by a handler, else a queue of scripted answers, else a default chosen by
 * the button set. ShowWindow, SetForegroundWindow and CoInitialize leave their effects in machine
 * fields that the tests inspect. Each test starts from a machine reset by PlatformTest.
 */
#include "tests/unit/platform/platform_fixture.h"

#include <string>

namespace {

using WindowTest = PlatformTest;

TEST_F(WindowTest, MessageBoxIsRecorded) {
    HWND owner = Machine().AddWindow("#32770", "Owner");
    // The '%' must come through as written, so the text is stored as given rather than treated as
    // a format.
    MessageBoxW(owner, u"本文 100%", u"見出し", MB_ICONERROR);
    ASSERT_EQ(Machine().boxes.size(), 1u);
    EXPECT_EQ(Machine().boxes[0].owner, owner);
    EXPECT_EQ(Machine().boxes[0].text, "本文 100%");
    EXPECT_EQ(Machine().boxes[0].caption, "見出し");
    EXPECT_EQ(Machine().boxes[0].style, MB_ICONERROR);
}

TEST_F(WindowTest, MessageBoxAnswersInOrderOfPrecedence) {
    // Without a script: OK boxes give IDOK, OK/Cancel boxes IDCANCEL.
    EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_OKCANCEL), IDCANCEL);
    // Scripted answers are taken in order.
    Machine().answers = {IDOK, IDCANCEL};
    EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_OKCANCEL), IDCANCEL);
    // The queue is empty by now, so the OK/Cancel default of IDCANCEL applies again.
    EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_OKCANCEL), IDCANCEL);
    // A handler overrides the queue.
    Machine().answers = {IDCANCEL};
    Machine().onMessageBox = [](const machine::MessageBoxRecord& box) {
        return box.text == "again" ? IDOK : IDCANCEL;
    };
    EXPECT_EQ(MessageBoxW(nullptr, u"again", u"c", MB_OKCANCEL), IDOK);
    // The handler decided the answer without consuming the queued IDCANCEL, and every one of the
    // six calls was recorded whatever decided its answer.
    EXPECT_EQ(Machine().answers.size(), 1u);
    EXPECT_EQ(Machine().boxes.size(), 6u);
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleWithoutRegardToCase) {
    HWND game = Machine().AddWindow("GameClass", "Game Title");
    HWND dialog = Machine().AddWindow("#32770", "ゲーム アップデート 1.1");
    struct Case {
        LPCSTR className;
        LPCSTR title;
        HWND expected;
    };
    // A null class or null title matches any window, a title must match whole ("Game" does not
    // find "Game Title"), and the atom 0x8002 matches a window added with class "#32770" while
    // 0x8003 does not.
    const Case cases[] = {
        {"GameClass", "Game Title", game},
        {"GAMECLASS", "game title", game},
        {"GameClass", nullptr, game},
        {nullptr, "Game Title", game},
        {"GameClass", "Game", nullptr},
        {"Other", "Game Title", nullptr},
        {MAKEINTATOM(0x8002), "ゲーム アップデート 1.1", dialog},
        {"#32770", "ゲーム アップデート 1.1", dialog},
        {MAKEINTATOM(0x8002), "ゲーム アップデート 1.2", nullptr},
        {MAKEINTATOM(0x8003), "ゲーム アップデート 1.1", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindWindowA(c.className, c.title), c.expected)
            << (c.title == nullptr ? "(any title)" : c.title);
    }
}

// The title a search names meets a window's title where both were read in
// the same way: ANSI window and FindWindowA, Unicode window and FindWindowW,
// or either way where the ANSI code page is 932 or the title is ASCII.
TEST_F(WindowTest, TitlesMeetWhereTheyWereReadInTheSameCodePage) {
    // Each row is a code page, the kind of window, the kind of search and whether the title is
    // ASCII. For example, at 1252 an ANSI window is missed by FindWindowW with the Japanese title
    // but found with the ASCII title. At 932 all four combinations find the window.
    const struct Case {
        UINT ansiCodePage;
        bool unicodeWindow;
        bool wideSearch;
        bool ascii;
        bool found;
    } cases[] = {
        {932, false, false, false, true},  {932, false, true, false, true},
        {932, true, false, false, true},   {932, true, true, false, true},
        {1252, false, false, false, true}, {1252, false, true, false, false},
        {1252, true, false, false, false}, {1252, true, true, false, true},
        {936, true, false, false, false},  {936, true, true, false, true},
        {936, false, true, false, false},  {1252, true, false, true, true},
        {1252, false, true, true, true},
    };
    for (const Case& c : cases) {
        // Windows are cleared each round so that only the window just added can be found.
        Machine().windows.clear();
        Machine().ansiCodePage = c.ansiCodePage;
        const std::string title = c.ascii ? "Starlight 1.01" : "星空の約束 アップデート 1.01";
        const std::u16string wideTitle =
            c.ascii ? u"Starlight 1.01" : u"星空の約束 アップデート 1.01";
        // The third argument makes the window a Unicode one.
        const HWND window = Machine().AddWindow("#32770", title, c.unicodeWindow);
        const HWND found = c.wideSearch ? FindWindowW(MAKEINTRESOURCEW(0x8002), wideTitle.c_str())
                                        : FindWindowA(MAKEINTATOM(0x8002), title.c_str());
        EXPECT_EQ(found, c.found ? window : nullptr)
            << "code page " << c.ansiCodePage << (c.unicodeWindow ? ", Unicode" : ", ANSI")
            << " window, " << (c.wideSearch ? "FindWindowW" : "FindWindowA")
            << (c.ascii ? ", ASCII title" : "");
    }
}

TEST_F(WindowTest, ClosedWindowsAreNotFound) {
    HWND game = Machine().AddWindow("GameClass", "Game");
    Machine().CloseWindow(game);
    EXPECT_EQ(FindWindowA("GameClass", "Game"), nullptr);
    // A closed handle makes ShowWindow return FALSE and set ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(ShowWindow(game, SW_SHOW));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, ShowAndForegroundAreRecorded) {
    HWND first = Machine().AddWindow("A", "a");
    HWND second = Machine().AddWindow("B", "b");
    // ShowWindow returns whether the window was visible before the call, so the second call
    // returns TRUE.
    EXPECT_FALSE(ShowWindow(second, SW_SHOW)); // was hidden
    EXPECT_TRUE(ShowWindow(second, SW_SHOW));  // now shown
    EXPECT_TRUE(SetForegroundWindow(first));
    EXPECT_TRUE(SetForegroundWindow(second));
    // The windows list keeps AddWindow order, and the foreground flag moved from the first window
    // to the second rather than being set on both.
    EXPECT_TRUE(Machine().windows[1].shown);
    EXPECT_TRUE(Machine().windows[1].foreground);
    EXPECT_FALSE(Machine().windows[0].shown);
    EXPECT_FALSE(Machine().windows[0].foreground);
}

TEST_F(WindowTest, CoInitializeIsCounted) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // The second call gives S_FALSE, and the counter counts every call, not just the first.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(Machine().coInitializeCalls, 2);
}

} // namespace
