// What the two forms of OutputFile share.
#include "tools/fa2/host/output_file.h"

#include "tools/fa2/diagnostics.h"

void OutputFile::Fail(const std::string& problem) const {
    throw ToolError(path_, problem);
}

void OutputFile::Append(std::span<const uint8_t> bytes) {
    WriteAt(end_, bytes);
    end_ += bytes.size();
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified) {
    try {
        OutputFile file(path);
        file.Append(bytes);
        file.Commit(modified);
    } catch (const ToolError& error) {
        return error.what();
    }
    return {};
}
