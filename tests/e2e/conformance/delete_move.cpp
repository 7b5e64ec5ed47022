// DeleteFileA and MoveFileExA as the program uses them: a temporary file
// moved over the destination with MOVEFILE_REPLACE_EXISTING, deleted when
// the move fails.
#include "tests/e2e/conformance/conformance.h"

namespace conformance {
namespace {

// HeldFile: a file that another handle holds open for reading and writing,
// shared with nobody, while the call runs (another program using it);
// ReadingFile: one that a handle reads, shared for reading.
enum class Entry { Nothing, File, ReadOnlyFile, Folder, NoParent, HeldFile, ReadingFile };

// Lays out `name` (or "none/<name>" for NoParent) with the given contents
// and returns its relative path.
std::string LayOut(const std::string& name, Entry entry, const std::string& contents) {
    // HeldFile and ReadingFile are laid out as plain files; RunDeleteMove opens the handle that
    // holds them afterwards.
    switch (entry) {
    case Entry::Nothing:
        break;
    case Entry::File:
    case Entry::HeldFile:
    case Entry::ReadingFile:
        PutFile(name, contents);
        break;
    case Entry::ReadOnlyFile:
        PutFile(name, contents);
        SetHostReadOnly(name, true);
        break;
    case Entry::Folder:
        MakeFolder(name);
        // A file inside makes the folder non-empty, so deleting or replacing it meets a folder
        // that has contents.
        PutFile(name + "/inside", contents);
        break;
    case Entry::NoParent:
        // Creates nothing, so both "none" and the name inside it are missing.
        return "none/" + name;
    }
    return name;
}

struct DeleteCase {
    const char* name;
    Entry entry;
};

const DeleteCase DeleteCases[] = {
    {"delete-file", Entry::File},
    {"delete-missing", Entry::Nothing},
    {"delete-missing-folder", Entry::NoParent},
    {"delete-read-only", Entry::ReadOnlyFile},
    {"delete-folder", Entry::Folder},
};

struct MoveCase {
    const char* name;
    Entry source;
    Entry destination;
    DWORD flags;
};

const MoveCase MoveCases[] = {
    {"move-to-new-name", Entry::File, Entry::Nothing, MOVEFILE_REPLACE_EXISTING},
    {"move-replace-file", Entry::File, Entry::File, MOVEFILE_REPLACE_EXISTING},
    {"move-over-file-without-flag", Entry::File, Entry::File, 0},
    {"move-replace-read-only", Entry::File, Entry::ReadOnlyFile, MOVEFILE_REPLACE_EXISTING},
    {"move-replace-folder", Entry::File, Entry::Folder, MOVEFILE_REPLACE_EXISTING},
    {"move-into-missing-folder", Entry::File, Entry::NoParent, MOVEFILE_REPLACE_EXISTING},
    {"move-missing-source", Entry::Nothing, Entry::File, MOVEFILE_REPLACE_EXISTING},
    {"move-missing-source-to-nothing", Entry::Nothing, Entry::Nothing, MOVEFILE_REPLACE_EXISTING},
    {"move-read-only-source", Entry::ReadOnlyFile, Entry::File, MOVEFILE_REPLACE_EXISTING},
    {"move-replace-held-file", Entry::File, Entry::HeldFile, MOVEFILE_REPLACE_EXISTING},
    {"move-replace-file-being-read", Entry::File, Entry::ReadingFile, MOVEFILE_REPLACE_EXISTING},
};

} // namespace

void RunDeleteMove() {
    for (const DeleteCase& c : DeleteCases) {
        ClearScratch();
        // Every delete case works on "d" with the contents "abc".
        const std::string relative = LayOut("d", c.entry, "abc");
        SetLastError(0xDEAD);
        const BOOL ok = DeleteFileA(WinPath(relative).c_str());
        const std::string result = "delete=" + std::to_string(ok) + (ok ? "" : "," + LastError());
        // A listing of the whole scratch folder shows whether the entry is still there after the
        // call.
        Print("delete", c.name, result + " left=" + Listing(""));
        if (c.entry == Entry::ReadOnlyFile) {
            // This runs whether or not the delete succeeded, and it turns off the read-only flag
            // that LayOut set.
            SetHostReadOnly(relative, false);
        }
    }
    for (const MoveCase& c : MoveCases) {
        ClearScratch();
        const std::string from = LayOut("src", c.source, "new");
        // The source holds "new" and the destination "old", so the printed dst text shows which
        // file ended up at the destination.
        const std::string to = LayOut("dst", c.destination, "old");
        HANDLE held = INVALID_HANDLE_VALUE;
        std::string notHeld;
        if (c.destination == Entry::HeldFile || c.destination == Entry::ReadingFile) {
            const bool reading = c.destination == Entry::ReadingFile;
            // The holder opens before the move. HeldFile takes read and write access and shares
            // with nobody; ReadingFile takes read access and shares reading.
            held = CreateFileA(WinPath(to).c_str(),
                               reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                               reading ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (held == INVALID_HANDLE_VALUE) {
                // If the holder could not open, that note goes into the line, so the move result
                // is not read as having met a held file.
                notHeld = " (not held: ";
                notHeld += LastError();
                notHeld += ")";
            }
        }
        SetLastError(0xDEAD);
        const BOOL ok = MoveFileExA(WinPath(from).c_str(), WinPath(to).c_str(), c.flags);
        std::string result = "move=" + std::to_string(ok) + (ok ? "" : "," + LastError());
        result += notHeld;
        if (held != INVALID_HANDLE_VALUE) {
            // The holder is closed after the move but before FileText reads the destination back.
            CloseHandle(held);
        }
        Print("move", c.name, result + " left=" + Listing("") + " dst=" + Escape(FileText(to)));
    }
}

} // namespace conformance
