// Steps in which the platform fails the program under test:
//
//   hold-open PATH              opens PATH for reading and writing, shared with
//                               nobody, and keeps it open (another program
//                               holding the file)
//   release PATH                closes what hold-open opened
//   folder-snapshot FOLDER      remembers the names in FOLDER
//   expect-folder-clean FOLDER  FOLDER holds no name that the snapshot lacks
//                               (no temporary file left behind)
//   kill-during-write FOLDER    waits until the program has a temporary file
//                               (UPD*.tmp) with data in FOLDER, ends the
//                               program at once with TerminateProcess, and
//                               fails unless the temporary file is still there
//                               afterwards, that is unless the program was
//                               ended before it replaced the destination
#include "tests/e2e/session.h"

#include <cstdio>

namespace {

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// A temporary file of the program's writer in folder that was not there at
// the folder's snapshot and already holds data: its name and size, or an
// empty name.
std::pair<std::wstring, long long> NewTemporaryFile(const std::wstring& folder,
                                                    const std::set<std::wstring>& before) {
    std::pair<std::wstring, long long> result;
    VisitEntries(folder, L"UPD*.tmp", [&](const WIN32_FIND_DATAW& found) {
        long long size = (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        if (!before.count(found.cFileName) && size > 0) {
            result = {found.cFileName, size};
            return false;
        }
        return true;
    });
    return result;
}

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace

bool Session::ExecuteFault(const std::vector<std::wstring>& words) {
    const std::wstring& command = words[0];
    if (command == L"hold-open") {
        Require(words, 2);
        HoldOpen(words[1]);
    } else if (command == L"release") {
        Require(words, 2);
        Release(words[1]);
    } else if (command == L"folder-snapshot") {
        Require(words, 2);
        folderBefore_[words[1]] = FolderEntries(words[1]);
    } else if (command == L"expect-folder-clean") {
        Require(words, 2);
        ExpectFolderClean(words[1]);
    } else if (command == L"kill-during-write") {
        Require(words, 2);
        KillDuringWrite(words[1]);
    } else {
        return false;
    }
    return true;
}

void Session::HoldOpen(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail(L"cannot open " + path + L": error " + std::to_wstring(GetLastError()));
    held_[path] = std::shared_ptr<void>(file, CloseHandle);
}

void Session::Release(const std::wstring& path) {
    if (held_.erase(path) == 0)
        Fail(path + L" is not held open");
}

void Session::ExpectFolderClean(const std::wstring& folder) {
    auto before = folderBefore_.find(folder);
    if (before == folderBefore_.end())
        Fail(L"no folder-snapshot of " + folder);
    std::wstring added;
    for (const std::wstring& name : FolderEntries(folder))
        if (!before->second.count(name))
            added += L" " + name;
    if (!added.empty())
        Fail(folder + L" keeps what it did not hold before:" + added);
}

void Session::KillDuringWrite(const std::wstring& folder) {
    if (copies_.empty())
        Fail(L"nothing was started");
    Copy& copy = copies_.back();
    std::set<std::wstring> before =
        folderBefore_.count(folder) ? folderBefore_[folder] : std::set<std::wstring>{};
    // A tight loop without pumping: the write lasts a fraction of a second,
    // and this step owns no window that the program could call on.
    std::pair<std::wstring, long long> temporary;
    DWORD end = GetTickCount() + 60000;
    while ((temporary = NewTemporaryFile(folder, before)).first.empty()) {
        if (WaitForSingleObject(copy.process.hProcess, 0) != WAIT_TIMEOUT)
            Fail(L"the program ended before it wrote a temporary file in " + folder);
        if (int(end - GetTickCount()) <= 0)
            Fail(L"no temporary file with data appeared in " + folder + L" within 60 s");
        Sleep(1);
    }
    TerminateProcess(copy.process.hProcess, 255);
    if (WaitForSingleObject(copy.process.hProcess, 15000) != WAIT_OBJECT_0)
        Fail(L"the program still runs after TerminateProcess");
    long long after = FileSize(WithSeparator(folder) + temporary.first);
    if (after < 0)
        Fail(L"the program replaced the destination before it was ended (" + temporary.first +
             L" is gone): make the member larger so that the end lands during the write");
    std::printf("kill-during-write: ended the program while %s held %lld bytes; it holds %lld "
                "bytes afterwards\n",
                ToUtf8(temporary.first).c_str(), temporary.second, after);
}
