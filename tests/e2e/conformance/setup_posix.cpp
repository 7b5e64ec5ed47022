// Set-up of the native run: drive C: is a host folder of this process, the
// scratch folder is C:\scratch, the temporary folder C:\TEMP\, and registry
// values are stored in the simulated machine. The one place where the
// conformance program reaches the machine.
#include "tests/e2e/conformance/conformance.h"

#include "tests/machine/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace conformance {
namespace {

// The per-process folder named by the pid keeps concurrent runs apart. Its "c" subfolder serves as
// drive C:.
fs::path DriveC() {
    return fs::temp_directory_path() / ("fa2-conformance-" + std::to_string(::getpid())) / "c";
}

} // namespace

void SetUp() {
    // Removes anything left by an earlier run with the same pid before the folders are created and
    // C: is mapped.
    fs::remove_all(DriveC().parent_path());
    fs::create_directories(DriveC() / "scratch");
    fs::create_directories(DriveC() / "TEMP");
    machine::TheMachine().MapDrive('C', DriveC());
    machine::TheMachine().tempPath = "C:\\TEMP\\";
}

// Resets the machine before deleting the folder that C: was mapped to.
void TearDown() {
    machine::TheMachine().Reset();
    fs::remove_all(DriveC().parent_path());
}

void ClearScratch() {
    fs::remove_all(DriveC() / "scratch");
    fs::create_directories(DriveC() / "scratch");
}

// For example, "dir/f.dat" becomes "C:\scratch\dir\f.dat".
std::string WinPath(const std::string& relative) {
    std::string path = "C:\\scratch";
    if (!relative.empty()) {
        path += "\\" + relative;
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

fs::path HostPath(const std::string& relative) {
    return relative.empty() ? DriveC() / "scratch" : DriveC() / "scratch" / relative;
}

std::string ScratchDriveRoot() {
    return "C:\\";
}

std::string MissingDriveRoot() {
    return "Q:\\";
}

void SetHostReadOnly(const std::string& relative, bool readOnly) {
    // Setting read-only removes the owner, group and others write bits, while clearing it adds
    // back only owner write.
    if (readOnly) {
        fs::permissions(HostPath(relative),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    } else {
        fs::permissions(HostPath(relative), fs::perms::owner_write, fs::perm_options::add);
    }
}

// Returns 100-ns ticks since 1970, the same unit the Windows set-up returns, or -1 when stat
// fails. For example, 1 s plus 500 ns gives 10000005.
long long HostWriteTime(const std::string& relative) {
    struct stat status {};
    if (::stat(HostPath(relative).c_str(), &status) != 0) {
        return -1;
    }
    return static_cast<long long>(status.st_mtim.tv_sec) * 10000000 + status.st_mtim.tv_nsec / 100;
}

void SetRegistryString(const std::string& key, const std::string& name, const std::string& value) {
    machine::TheMachine().SetRegistryString(key, name, value);
}

void SetRegistryDword(const std::string& key, const std::string& name, DWORD value) {
    machine::TheMachine().SetRegistryDword(key, name, value);
}

} // namespace conformance
