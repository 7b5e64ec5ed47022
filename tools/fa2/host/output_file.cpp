// What the two forms of OutputFile share.
#include "tools/fa2/host/output_file.h"

#include "tools/fa2/diagnostics.h"

void OutputFile::Fail(const std::string& problem) const {
    // The only way out is a ToolError naming the output's path.
    throw ToolError(path_, problem);
}

void OutputFile::NoteOtherLinks() const {
    // With no other links recorded in target_, nothing is printed.
    const uint64_t others = target_.otherLinks;
    if (others != 0) {
        PrintWarning(path_, "had " + std::to_string(others) +
                                (others == 1 ? " other name (a hard link), which keeps"
                                             : " other names (hard links), which keep") +
                                " the previous bytes: the new file replaced this name only");
    }
}

void OutputFile::CheckTargetUnchanged() const {
    // Resolving path again and comparing with the recorded target catches a link retargeted during
    // the write.
    if (ResolveOutput(path_).path != target_.path) {
        Fail("changed while it was being written (it now leads elsewhere); nothing written");
    }
}

void OutputFile::Append(std::span<const uint8_t> bytes) {
    // end_ moves only after WriteAt returns, so a failed write leaves it where it was.
    WriteAt(end_, bytes);
    end_ += bytes.size();
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified) {
    // Only ToolError is turned into text; on a throw, the OutputFile's destructor removes the
    // temporary file before the catch runs.
    try {
        OutputFile file(path);
        file.Append(bytes);
        file.Commit(modified);
    } catch (const ToolError& error) {
        return error.what();
    }
    return {};
}
