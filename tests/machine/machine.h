// The scripted machine that the native tests run the program on.
//
// Tests set it up (drives, registry, windows, the package resource, scripted
// answers and presses, failures and limits) and read back what the program
// did (message boxes, the wizard's texts and states, shell copies). It
// stands in the Win32 layer's surroundings and implements the calls that
// need a desktop: dialogs, windows, the shell copy, the registry and the
// resources. It is the least that the program's calls rely on, not a
// general Windows. Only tests link it.
//
// All texts that cross the Win32 calls are recorded as code page 932 bytes,
// as the program holds them (the texts of the wide calls converted back);
// host paths are UTF-8.
#pragma once

#include "platform/posix/host.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace machine {

struct Drive {
    UINT type = DRIVE_FIXED;      // GetDriveTypeA
    std::optional<uint64_t> free; // bytes free for the caller; unset: the host's figure
    uint64_t total = 64ull << 30; // total bytes reported when `free` is set
};

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;    // code page 932
    std::string caption; // code page 932
    UINT style = 0;
};

struct Window {
    std::string className; // "#32770" for the dialog class (atom 0x8002)
    std::string title;     // code page 932
    // A Unicode window (made by DialogBoxParamW, its caption set by
    // SetWindowTextW); else an ANSI one, whose title the system holds as it
    // read the bytes in the machine's ANSI code page.
    bool unicode = false;
    bool shown = false; // ShowWindow(SW_SHOW) was called on it (dialogs start shown)
    bool foreground = false;
    bool closed = false; // gone: FindWindowA and FindWindowW skip it; its HWND stays unused
};

struct Control {
    std::string text; // code page 932
    bool enabled = true;
};

// A dialog resource as DialogBoxParamW creates it.
struct DialogTemplate {
    std::string caption;             // code page 932
    std::map<int, Control> controls; // by control id, with their initial texts and states
};

// What the wizard shows at one moment; a snapshot is taken after every
// WM_COMMAND that the machine delivers.
struct DialogSnapshot {
    std::string caption;
    std::map<int, Control> controls; // by control id
    int focus = 0;                   // id of the control that has the focus, 0 for none
    std::string cursor;              // "wait", "arrow" or "" (never set)
};

struct ShellCopyRecord {
    HWND owner = nullptr;
    std::vector<std::string> from; // entries of the source list
    std::vector<std::string> to;   // entries of the destination list
    FILEOP_FLAGS flags = 0;
};

struct Machine : posix::Surroundings {
    // ---- Set up ----
    std::map<char, Drive> drives;        // 'C' -> drive; letters in upper case
    std::string tempPath = "C:\\TEMP\\"; // GetTempPathA; empty: the call fails
    bool diskFreeSpaceExPresent = true;  // GetProcAddress finds GetDiskFreeSpaceExA
    bool diskFreeSpaceExFails = false;   // ... but the call returns FALSE
    // HKEY_CURRENT_USER: key path (case-insensitive) -> value name -> data bytes.
    // Values stored directly here read with the type REG_BINARY.
    std::map<std::string, std::map<std::string, std::vector<uint8_t>>> registry;
    // Types of the values set through SetRegistryString / SetRegistryDword.
    std::map<std::string, std::map<std::string, DWORD>> registryTypes;
    std::optional<std::vector<uint8_t>> updateResource;    // type "UPDATE", id 102
    std::optional<std::vector<uint8_t>> integrityResource; // type "UPDATE", id 103
    std::map<int, DialogTemplate> dialogTemplates;         // DialogBoxParamW by template id
    std::vector<Window> windows;                           // top-level windows; HWND = index + 1
    // The system's ANSI code page as the window searches meet it: a title
    // searched with FindWindowA is read in it, as is the title of an ANSI
    // window. Where it is not 932, a non-ASCII title of a Unicode window
    // therefore meets only FindWindowW's search, and one of an ANSI window
    // only FindWindowA's. Nothing else in the machine reads it.
    UINT ansiCodePage = 932;
    std::deque<int> answers;                                  // message box answers, taken in order
    std::function<int(const MessageBoxRecord&)> onMessageBox; // overrides `answers`
    std::deque<WPARAM> presses;                // WM_COMMAND wParams replayed by DialogBoxParamW
    std::function<void(Machine&)> beforePress; // runs before each replayed press
    int shellCopyResult = 0;                   // nonzero: the shell copy fails with it
    bool shellCopyAborted = false;             // the user cancels the progress window
    std::function<void(const ShellCopyRecord&)> onShellCopy; // runs before the copy
    std::string failWritesTo;               // WriteFile on a handle opened for this path fails
    std::optional<SIZE_T> globalAllocLimit; // GlobalAlloc of more bytes than this fails
    // The fallible call with this number (from 1, in the order of `calls`)
    // fails, and only it; unset: none.
    std::optional<size_t> failCall;
    // The disk fills once WriteFile has stored this many bytes in all, on
    // any drive (the free-space figures stay as they are); unset: never.
    std::optional<uint64_t> diskFullAfter;
    struct Call {
        std::string name;
        std::string subject; // the path or name it was given, if any
    };
    // Fails every fallible call for which it answers true, too.
    std::function<bool(const Call&)> failWhen;

    // ---- Observed ----
    std::vector<MessageBoxRecord> boxes;
    std::vector<ShellCopyRecord> shellCopies;
    std::vector<DialogSnapshot> snapshots;
    DialogSnapshot dialog; // live state of the open (or last) dialog
    bool dialogOpen = false;
    bool dialogStalled = false;           // the presses ran out before EndDialog
    std::optional<INT_PTR> endDialogCode; // what EndDialog was given for the last dialog
    int globalBlocksInUse = 0;            // GlobalAlloc blocks not yet freed
    int loadLibraryCalls = 0;
    int freeLibraryCalls = 0;
    int coInitializeCalls = 0;
    // Every fallible call (see posix::Surroundings::CallFails), in order.
    std::vector<Call> calls;
    std::vector<DWORD> writeSizes; // bytes asked of each WriteFile that got so far
    uint64_t bytesWritten = 0;     // bytes that WriteFile stored in all

    // Puts everything back as at process start (drives included), closing
    // the files, registry keys and memory blocks the program left open.
    void Reset();
    // Empties the records of what the program did (boxes, calls, write
    // sizes) and frees their memory, keeping the set-up. A fuzz target calls
    // it after each input, so that the records do not grow from input to
    // input and every input frees what it allocated.
    void ForgetObservations();

    // The surroundings that the Win32 layer asks.
    int AnswerMessageBox(HWND owner, const char* text, const char* caption, UINT style) override;
    std::string TempPath() override { return tempPath; }
    UINT DriveType(char letter) override;
    std::optional<posix::DriveSpace> SpaceOf(char letter) override;
    bool DiskFreeSpaceExFound() override { return diskFreeSpaceExPresent; }
    bool DiskFreeSpaceExWorks() override { return !diskFreeSpaceExFails; }
    void LibraryLoaded() override { ++loadLibraryCalls; }
    void LibraryFreed() override { ++freeLibraryCalls; }
    bool MayAllocate(SIZE_T bytes) override {
        return !globalAllocLimit || bytes <= *globalAllocLimit;
    }
    void BlocksInUseChanged(int delta) override { globalBlocksInUse += delta; }
    bool WriteFails(const std::filesystem::path& host) override;
    bool CallFails(const char* call, const char* subject) override;
    DWORD BytesThatFit(DWORD bytes) override;

    // Convenience set-up.
    void MapDrive(char letter, const std::filesystem::path& hostRoot, UINT type = DRIVE_FIXED);
    // Stores the text with its terminating NUL (REG_SZ).
    void SetRegistryString(const std::string& key, const std::string& name,
                           const std::string& value);
    // Stores the four little-endian bytes (REG_DWORD).
    void SetRegistryDword(const std::string& key, const std::string& name, uint32_t value);
    // An ANSI window, as the game makes its own; unicode: a Unicode one.
    HWND AddWindow(const std::string& className, const std::string& title, bool unicode = false);
    void CloseWindow(HWND window);
    // The window an HWND names, null for none (or a closed one).
    Window* FindWindowRecord(HWND window);

    // Host path of a Windows path (through the drive table, case-insensitive
    // for components that exist); empty when the drive is not mapped.
    std::filesystem::path HostPath(const std::string& windowsPath) const;

    // Delivers WM_COMMAND or WM_SETCURSOR to the open dialog as the platform
    // would, nested inside whatever call is running now. Returns the
    // procedure's result, 0 when no dialog is open. A command is followed by
    // a snapshot, as for the replayed presses.
    INT_PTR SendCommand(WPARAM wParam);
    INT_PTR SendSetCursor();
};

// The one machine; the first call makes it the layer's surroundings.
Machine& TheMachine();

// Parts of Reset kept by the calls that the machine implements.
void CloseAllKeys();
void ResetDialogState();

} // namespace machine
