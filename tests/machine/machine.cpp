// The one scripted machine, its set-up helpers and the surroundings it
// gives the Win32 layer.
#include "tests/machine/machine.h"

#include "platform/posix/layer.h"

namespace machine {

Machine& TheMachine() {
    static Machine machine;
    // The initializer of this static runs once, on the first call, so the layer is pointed at the
    // machine exactly once; the comma expression only gives it a value.
    static const bool installed = (posix::SetSurroundings(&machine), true);
    (void)installed;
    return machine;
}

// The open files, keys and dialog statics live outside the struct, so they are closed before the
// assignment; the assignment also empties drives, so a test maps its drives again after Reset.
void Machine::Reset() {
    posix::ResetProcess();
    CloseAllKeys();
    ResetDialogState();
    *this = Machine{};
}

// dialog, dialogOpen and counters such as globalBlocksInUse are left as they are.
void Machine::ForgetObservations() {
    boxes = {};
    shellCopies = {};
    snapshots = {};
    calls = {};
    writeSizes = {};
    bytesWritten = 0;
}

void Machine::MapDrive(char letter, const std::filesystem::path& hostRoot, UINT type) {
    // Upper-casing lets 'c' and 'C' share one entry; the new Drive leaves free unset.
    const char upper =
        (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - ('a' - 'A')) : letter;
    posix::MapDrive(upper, hostRoot);
    Drive drive;
    drive.type = type;
    drives[upper] = drive;
}

std::filesystem::path Machine::HostPath(const std::string& windowsPath) const {
    return posix::HostPath(windowsPath);
}

int Machine::AnswerMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    // The box is recorded before any answer is chosen. The hook wins, then the queued answers;
    // otherwise a style whose low four bits are MB_OKCANCEL gets IDCANCEL and any other style gets
    // IDOK.
    MessageBoxRecord box{owner, text, caption, style};
    boxes.push_back(box);
    if (onMessageBox) {
        return onMessageBox(box);
    }
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return (style & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

UINT Machine::DriveType(char letter) {
    const auto drive = drives.find(letter);
    // An unmapped letter reads as a fixed drive.
    return drive != drives.end() ? drive->second.type : DRIVE_FIXED;
}

std::optional<posix::DriveSpace> Machine::SpaceOf(char letter) {
    const auto drive = drives.find(letter);
    if (drive == drives.end() || !drive->second.free) {
        return std::nullopt;
    }
    return posix::DriveSpace{*drive->second.free, drive->second.total};
}

bool Machine::WriteFails(const std::filesystem::path& host) {
    return !failWritesTo.empty() && layer::SameHostPath(HostPath(failWritesTo), host);
}

bool Machine::CallFails(const char* call, const char* subject) {
    calls.push_back(Call{call, subject != nullptr ? subject : ""});
    // The call is recorded first, so failCall counts from 1: with failCall 3 only the third
    // recorded call fails.
    return (failCall && calls.size() == *failCall) || (failWhen && failWhen(calls.back()));
}

DWORD Machine::BytesThatFit(DWORD bytes) {
    writeSizes.push_back(bytes);
    DWORD fits = bytes;
    if (diskFullAfter) {
        // With diskFullAfter 100, bytesWritten 90 and 25 bytes asked, room is 10, so 10 fit and
        // every later write gets 0.
        const uint64_t room = bytesWritten < *diskFullAfter ? *diskFullAfter - bytesWritten : 0;
        fits = room < bytes ? static_cast<DWORD>(room) : bytes;
    }
    bytesWritten += fits;
    return fits;
}

void Machine::SetRegistryString(const std::string& key, const std::string& name,
                                const std::string& value) {
    std::vector<uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    registry[key][name] = bytes;
    registryTypes[key][name] = REG_SZ;
}

void Machine::SetRegistryDword(const std::string& key, const std::string& name, uint32_t value) {
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    registry[key][name] = bytes;
    registryTypes[key][name] = REG_DWORD;
}

HWND Machine::AddWindow(const std::string& className, const std::string& title, bool unicode) {
    Window window;
    window.className = className;
    window.title = title;
    window.unicode = unicode;
    windows.push_back(window);
    // The HWND is the 1-based index, so null never names a window.
    return reinterpret_cast<HWND>(windows.size());
}

void Machine::CloseWindow(HWND window) {
    if (Window* record = FindWindowRecord(window)) {
        // The record stays in place so that later HWNDs keep their indexes.
        record->closed = true;
    }
}

Window* Machine::FindWindowRecord(HWND window) {
    const auto index = reinterpret_cast<uintptr_t>(window);
    if (index == 0 || index > windows.size() || windows[index - 1].closed) {
        return nullptr;
    }
    return &windows[index - 1];
}

} // namespace machine
