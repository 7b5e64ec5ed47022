/*
 * Turns fa2's SOURCE argument into a PackageFile. A folder is compressed into a temporary output
 * that is never committed. A file is read as a package or an image, and every member is decoded
 * once to check it.
 */
#include "tools/fa2/package/package_source.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/package/member_data.h"
#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"

#include <filesystem>

bool IsSourceFolder(const std::string& path) {
    std::error_code error;
    // The error_code overload keeps a missing path from throwing. Such a path counts as not a
    // folder and is read as a file.
    return std::filesystem::is_directory(PathFromUtf8(path), error);
}

PackageSource ReadPackageSource(const std::string& path, const MemberSelection& selection,
                                const Packing& packing, const std::string& output) {
    PackageSource source;
    if (IsSourceFolder(path)) {
        const std::vector<MemberFile> members = PlanFolderMembers(path, selection);
        // The shared_ptr is moved into the PackageFile, so the written bytes stay readable after
        // this returns.
        auto made = std::make_shared<OutputFile>(output); // never committed
        PackageFileOutput out(*made);
        ScratchFile scratch(output);
        WriteMemberFiles(path, members, out, &scratch, false, packing);
        // WriteMemberFiles refuses a package beyond 32-bit offsets.
        source.package =
            MadePackageFile(path, std::move(made), static_cast<uint32_t>(out.Length()));
        source.members = members.size();
        source.fromFolder = true;
        return source;
    }
    // Options that shape a folder's members are refused with a file rather than ignored.
    if (!selection.stores.empty()) {
        throw ToolError(path, "--store applies to a folder; a package keeps its members' storage");
    }
    if (!selection.excludes.empty()) {
        throw ToolError(path, "--exclude applies to a folder; a package keeps its members");
    }
    PackageFile file = ReadPackageFile(path);
    const std::vector<PackageMember> members = LayOutMembers(ReadDirectory(file).Entries());
    // Each member is decoded into a sink that drops the bytes. The first problem throws, naming
    // the member by MemberLabel and its index.
    for (size_t i = 0; i < members.size(); ++i) {
        if (const std::string problem =
                ReadMember(file, members[i], [](std::span<const uint8_t>) {});
            !problem.empty()) {
            throw ToolError(path, "member " + MemberLabel(members[i].entry, i) + ": " + problem);
        }
    }
    source.package = std::move(file);
    source.members = members.size();
    return source;
}
