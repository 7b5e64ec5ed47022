// The program's code sees host folders through the layer's drive letters.
#include "tools/fa2/host/program_folder.h"

#include "platform/posix/host.h"

std::string ProgramFolder(char letter, const std::filesystem::path& folder) {
    posix::MapDrive(letter, folder);
    std::string root(1, letter);
    root += ":\\";
    return root;
}

void ResetProgramPlatform() {
    posix::ResetProcess();
}
