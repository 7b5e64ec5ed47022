// SHFileOperationA(FO_COPY) with the program's flags: a file, a folder, a
// missing source, a read-only destination. Each line gives the return code,
// fAnyOperationsAborted and the files that result.
#include "tests/e2e/conformance/conformance.h"

namespace conformance {
namespace {

constexpr FILEOP_FLAGS ProgramFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

enum class Layout {
    File,              // src/a.txt
    Folder,            // src/dir with a file and a subfolder
    FileAndReadOnlyTo, // src/a.txt and a read-only dst/a.txt
    FileAndTo,         // src/a.txt and dst/a.txt
    FileAndToFolder,   // src/a.txt and an empty dst/
    FolderAndToFolder, // src/dir and an empty dst/
    ReadOnlyFile,      // a read-only src/a.txt
};

struct ShellCase {
    const char* name;
    Layout layout;
    const char* from; // relative to the scratch folder
    const char* to;
};

const ShellCase ShellCases[] = {
    {"file-to-new-path", Layout::File, "src/a.txt", "dst/b.txt"},
    {"file-to-existing-folder", Layout::FileAndToFolder, "src/a.txt", "dst"},
    {"file-over-file", Layout::FileAndTo, "src/a.txt", "dst/a.txt"},
    {"file-over-read-only", Layout::FileAndReadOnlyTo, "src/a.txt", "dst/a.txt"},
    {"file-into-folder-over-read-only", Layout::FileAndReadOnlyTo, "src/a.txt", "dst"},
    {"read-only-file", Layout::ReadOnlyFile, "src/a.txt", "dst/a.txt"},
    {"folder-to-new-path", Layout::Folder, "src/dir", "dst/copy"},
    {"folder-to-existing-folder", Layout::FolderAndToFolder, "src/dir", "dst"},
    {"missing-source", Layout::File, "src/none.txt", "dst/none.txt"},
    {"missing-source-folder", Layout::File, "none/a.txt", "dst/a.txt"},
};

void LayOut(Layout layout) {
    switch (layout) {
    case Layout::File:
        PutFile("src/a.txt", "new");
        break;
    case Layout::Folder:
    case Layout::FolderAndToFolder:
        PutFile("src/dir/one.txt", "1");
        PutFile("src/dir/sub/two.txt", "22");
        if (layout == Layout::FolderAndToFolder) {
            MakeFolder("dst");
        }
        break;
    case Layout::FileAndReadOnlyTo:
    case Layout::FileAndTo:
        PutFile("src/a.txt", "new");
        PutFile("dst/a.txt", "older");
        if (layout == Layout::FileAndReadOnlyTo) {
            SetHostReadOnly("dst/a.txt", true);
        }
        break;
    case Layout::FileAndToFolder:
        PutFile("src/a.txt", "new");
        MakeFolder("dst");
        break;
    case Layout::ReadOnlyFile:
        PutFile("src/a.txt", "new");
        SetHostReadOnly("src/a.txt", true);
        break;
    }
}

} // namespace

void RunShell() {
    for (const ShellCase& c : ShellCases) {
        ClearScratch();
        LayOut(c.layout);
        // Double-NUL-terminated lists, as the program builds them.
        const std::string from = WinPath(c.from) + '\0';
        const std::string to = WinPath(c.to) + '\0';
        SHFILEOPSTRUCTA operation = {};
        operation.wFunc = FO_COPY;
        operation.pFrom = from.c_str();
        operation.pTo = to.c_str();
        operation.fFlags = ProgramFlags;
        operation.fAnyOperationsAborted = 77;
        const int result = SHFileOperationA(&operation);
        Print("shell", c.name,
              "result=" + Hex(static_cast<unsigned long>(result)) +
                  " aborted=" + std::to_string(operation.fAnyOperationsAborted) +
                  " dst=" + Listing("dst") + " a=" + Escape(FileText("dst/a.txt")));
    }
}

} // namespace conformance
