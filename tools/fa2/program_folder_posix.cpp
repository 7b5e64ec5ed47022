/*
 * Maps the host folder as the drive letter and returns that drive's root, such as "T:\".
 */
#include "tools/fa2/program_files.h"

#include "platform/posix/host.h"

std::string ProgramFolder(char letter, const std::filesystem::path& folder) {
    posix::MapDrive(letter, folder);
    std::string root(1, letter);
    root += ":\\";
    return root;
}
