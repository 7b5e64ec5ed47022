/*
 * Tests the emulated modal dialog of the platform fixture. DialogBoxParamW takes a template from
 * Machine().dialogTemplates, sends WM_INITDIALOG, then turns each entry of Machine().presses into
 * a WM_COMMAND until EndDialog is called, recording a snapshot of the dialog after each command.
 * TestProc logs every message into Received and forwards it to Handler. Both are globals shared by
 * all tests, so SetUp resets them before each one. Further tests cover a missing template,
 * stalling when the presses run out, notification codes, the beforePress hook, commands nested
 * inside a message box, and unknown controls.
 */
#include "tests/unit/platform/platform_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Only the message and its wParam are kept, enough to check order and notification codes.
struct Message {
    UINT message;
    WPARAM wParam;
};

// The procedure under test delegates to a handler that each test sets.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> Handler;
// Global because TestProc must be a plain function pointer; SetUp clears it before each test.
std::vector<Message> Received;

// The message is recorded before the handler runs, so it is logged even when the handler ends the
// dialog.
INT_PTR CALLBACK TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Received.push_back({message, wParam});
    return Handler ? Handler(dialog, message, wParam, lParam) : 0;
}

constexpr int Info = 1001;

class DialogTest : public PlatformTest {
  protected:
    // Template 101 gets caption "UPDATE" and four controls (OK, Cancel, 4 and Info), each with a
    // text and the flag true.
    void SetUp() override {
        PlatformTest::SetUp();
        Handler = nullptr;
        Received.clear();
        machine::DialogTemplate wizard;
        wizard.caption = "UPDATE";
        wizard.controls = {{IDOK, {"次へ", true}},
                           {IDCANCEL, {"中止", true}},
                           {4, {"戻る", true}},
                           {Info, {"Info", true}}};
        Machine().dialogTemplates[101] = wizard;
    }

    // lParam 7 must reach the procedure with WM_INITDIALOG, as checked at 685.
    INT_PTR Run() { return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(101), nullptr, TestProc, 7); }
};

// Template 102 does not exist, so the call returns -1 before opening a window or sending any
// message.
TEST_F(DialogTest, MissingTemplateFailsWithoutCallingTheProcedure) {
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(102), nullptr, TestProc, 0), -1);
    EXPECT_TRUE(Received.empty());
    EXPECT_TRUE(Machine().windows.empty());
    EXPECT_FALSE(Machine().dialogOpen);
}

// Presses IDOK, IDOK, IDCANCEL. The first IDOK sets the wait state and snapshot 0 is taken; the
// second finishes and calls EndDialog; the IDCANCEL is never taken, so one press remains.
TEST_F(DialogTest, InitialisesThenReplaysPressesUntilEndDialog) {
    HWND seenDialog = nullptr;
    Handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            seenDialog = dialog;
            EXPECT_EQ(lParam, 7);
            EXPECT_TRUE(Machine().dialogOpen);
            EXPECT_EQ(Machine().dialog.caption, "UPDATE");
            // Texts of the wide calls are recorded in code page 932.
            SetWindowTextW(dialog, u"ゲーム アップデート");
            SetDlgItemTextW(dialog, Info, u"開始します");
            EnableWindow(GetDlgItem(dialog, 4), FALSE);
        } else if (message == WM_COMMAND && wParam == IDOK && Machine().snapshots.empty()) {
            SetDlgItemTextW(dialog, Info, u"実行しています");
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        } else if (message == WM_COMMAND && wParam == IDOK) {
            SetDlgItemTextW(dialog, IDOK, u"完了");
            SetFocus(GetDlgItem(dialog, IDOK));
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            EndDialog(dialog, 0);
        }
        return 0;
    };
    Machine().presses = {IDOK, IDOK, IDCANCEL};
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(Received.size(), 3u);
    EXPECT_EQ(Received[0].message, WM_INITDIALOG);
    EXPECT_EQ(Received[1].message, WM_COMMAND);
    EXPECT_EQ(Received[2].message, WM_COMMAND);
    EXPECT_EQ(Machine().presses.size(), 1u); // the press after EndDialog is left alone
    EXPECT_EQ(Machine().endDialogCode, 0);
    EXPECT_FALSE(Machine().dialogStalled);

    ASSERT_EQ(Machine().snapshots.size(), 2u);
    const machine::DialogSnapshot& running = Machine().snapshots[0];
    EXPECT_EQ(running.caption, "ゲーム アップデート");
    EXPECT_EQ(running.controls.at(Info).text, "実行しています");
    EXPECT_FALSE(running.controls.at(4).enabled);
    EXPECT_TRUE(running.controls.at(IDOK).enabled);
    EXPECT_EQ(running.cursor, "wait");
    EXPECT_EQ(running.focus, 0);
    const machine::DialogSnapshot& done = Machine().snapshots[1];
    EXPECT_EQ(done.controls.at(IDOK).text, "完了");
    EXPECT_EQ(done.focus, IDOK);
    EXPECT_EQ(done.cursor, "arrow");

    // The window is gone once the call returns.
    EXPECT_FALSE(Machine().dialogOpen);
    // Class atom 0x8002 is the dialog class; once the call returns, nothing is found and item
    // calls on the old handle fail.
    EXPECT_EQ(FindWindowW(MAKEINTRESOURCEW(0x8002), u"ゲーム アップデート"), nullptr);
    EXPECT_FALSE(SetDlgItemTextW(seenDialog, Info, u"late"));
}

// The dialog is found by the title just set, not by the template caption. Ending it during
// initialisation takes no press, leaves no snapshot and returns 5.
TEST_F(DialogTest, DialogIsFoundByClassAndTitleWhileOpen) {
    HWND found = nullptr;
    Handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            SetWindowTextW(dialog, u"タイトル 1.0");
            found = FindWindowW(MAKEINTRESOURCEW(0x8002), u"タイトル 1.0");
            EXPECT_EQ(FindWindowW(MAKEINTRESOURCEW(0x8002), u"UPDATE"), nullptr);
            EndDialog(dialog, 5);
        }
        return 0;
    };
    Machine().presses = {IDOK};
    EXPECT_EQ(Run(), 5);
    EXPECT_NE(found, nullptr);
    EXPECT_TRUE(Machine().windows.at(0).unicode);
    EXPECT_EQ(Machine().windows.at(0).title, "タイトル 1.0");
    EXPECT_EQ(Machine().presses.size(), 1u); // ended during initialisation: no press taken
    EXPECT_TRUE(Machine().snapshots.empty());
}

// Both presses are taken without EndDialog, leaving two snapshots; the call then returns -1, marks
// the dialog stalled and records no end code.
TEST_F(DialogTest, RunningOutOfPressesStalls) {
    Machine().presses = {IDOK, 4};
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(Machine().dialogStalled);
    EXPECT_FALSE(Machine().endDialogCode.has_value());
    EXPECT_EQ(Machine().snapshots.size(), 2u);
    EXPECT_FALSE(Machine().dialogOpen);
}

TEST_F(DialogTest, CommandsArriveWithTheirNotificationCodes) {
    // The high word of a press is the notification code: 1 << 16 | IDOK reaches the procedure as
    // that whole wParam.
    Machine().presses = {(1u << 16) | IDOK, IDCANCEL};
    Handler = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(dialog, -1);
        }
        return 0;
    };
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(Received.size(), 3u);
    EXPECT_EQ(Received[1].wParam, (1u << 16) | IDOK);
    EXPECT_EQ(Machine().endDialogCode, -1);
}

// The hook runs before each press after the previous snapshot, so it sees 0, 1 and then 2.
TEST_F(DialogTest, BeforePressRunsBeforeEachPress) {
    std::vector<size_t> snapshotsSeen;
    Machine().beforePress = [&](machine::Machine& m) {
        snapshotsSeen.push_back(m.snapshots.size());
    };
    Handler = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(dialog, -1);
        }
        return 0;
    };
    Machine().presses = {IDOK, 4, IDCANCEL};
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(snapshotsSeen, (std::vector<size_t>{0, 1, 2}));
}

// IDOK opens a message box, inside which onMessageBox sends IDCANCEL and WM_SETCURSOR. The nested
// IDCANCEL is ignored while busy, and the cursor query returns 1 with the wait cursor. The pressed
// IDCANCEL then ends the dialog.
TEST_F(DialogTest, CommandsAndCursorQueriesNestInsideAMessageBox) {
    bool busy = false;
    INT_PTR cursorResult = 0;
    Handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_SETCURSOR && busy) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            return 1;
        }
        if (message != WM_COMMAND) {
            return 0;
        }
        if (busy) {
            return 0; // ignored while a press is handled
        }
        if (wParam == IDOK) {
            busy = true;
            MessageBoxW(dialog, u"ディスクを入れて下さい", u"T", MB_OKCANCEL);
            busy = false;
        } else if (wParam == IDCANCEL) {
            EndDialog(dialog, -1);
        }
        return 0;
    };
    Machine().onMessageBox = [&](const machine::MessageBoxRecord&) {
        Machine().SendCommand(IDCANCEL); // the user presses Abort while the box is up
        cursorResult = Machine().SendSetCursor();
        return IDCANCEL;
    };
    Machine().presses = {IDOK, IDCANCEL};
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(cursorResult, 1);
    ASSERT_EQ(Machine().boxes.size(), 1u);
    EXPECT_NE(Machine().boxes[0].owner, nullptr);
    // The nested command and both presses each left a snapshot; the nested
    // one shows the wait cursor of the busy dialog.
    ASSERT_EQ(Machine().snapshots.size(), 3u);
    EXPECT_EQ(Machine().presses.size(), 0u);
    EXPECT_EQ(Machine().dialog.cursor, "wait");
}

// With no dialog open both calls return 0 and deliver nothing.
TEST_F(DialogTest, NothingIsDeliveredWithoutAnOpenDialog) {
    EXPECT_EQ(Machine().SendCommand(IDOK), 0);
    EXPECT_EQ(Machine().SendSetCursor(), 0);
    EXPECT_TRUE(Received.empty());
    EXPECT_TRUE(Machine().snapshots.empty());
}

// Id 999 is not in the template: GetDlgItem returns null with ERROR_CONTROL_ID_NOT_FOUND, and
// setting its text fails.
TEST_F(DialogTest, ControlsOutsideTheTemplateAreNotFound) {
    Handler = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
            EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
            EXPECT_FALSE(SetDlgItemTextW(dialog, 999, u"x"));
            EXPECT_NE(GetDlgItem(dialog, IDOK), GetDlgItem(dialog, IDCANCEL));
            EndDialog(dialog, 0);
        }
        return 0;
    };
    EXPECT_EQ(Run(), 0);
}

// Snapshots name the cursor as "wait" or "arrow", which needs the two handles to differ.
TEST(Cursors, WaitAndArrowAreDistinct) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(wait, nullptr);
    EXPECT_NE(arrow, nullptr);
    EXPECT_NE(wait, arrow);
}

} // namespace
