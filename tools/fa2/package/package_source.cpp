#include "tools/fa2/package/package_source.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/package/member_data.h"
#include "tools/fa2/package/member_files.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"

#include "updater/update_description.h"

#include <cstring>
#include <filesystem>

bool IsSourceFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(PathFromUtf8(path), error);
}

PackageSource ReadPackageSource(const std::string& path, const MemberSelection& selection,
                                const Packing& packing, std::vector<RefusedFile>* refused) {
    PackageSource source;
    if (IsSourceFolder(path)) {
        const std::vector<MemberFile> members = PlanFolderMembers(path, selection, refused);
        PackageBytes package;
        WriteMemberFiles(path, members, package, nullptr, false, packing);
        source.package = std::move(package.bytes);
        source.members = members.size();
        source.fromFolder = true;
        return source;
    }
    if (!selection.stores.empty()) {
        throw ToolError(path, "--store applies to a folder; a package keeps its members' storage");
    }
    if (!selection.excludes.empty()) {
        throw ToolError(path, "--exclude applies to a folder; a package keeps its members");
    }
    const PackageFile file = ReadPackageFile(path);
    const std::vector<PackageMember> members = LayOutMembers(ReadDirectory(file).Entries());
    for (size_t i = 0; i < members.size(); ++i) {
        if (const std::string problem =
                ReadMember(file, members[i], [](std::span<const uint8_t>) {});
            !problem.empty()) {
            throw ToolError(path, "member " + MemberLabel(members[i].entry, i) + ": " + problem);
        }
    }
    source.package = file.Bytes();
    source.members = members.size();
    return source;
}

FolderOutline ReadFolderOutline(const std::string& folder, std::vector<RefusedFile>* refused) {
    const std::vector<MemberFile> members = PlanFolderMembers(folder, {}, refused);
    std::vector<PackageEntry> entries(members.size());
    std::vector<uint8_t> updateIni;
    bool updateIniFound = false;
    for (size_t i = 0; i < members.size(); ++i) {
        const PackageMemberInfo& member = members[i].member;
        PackageEntry& entry = entries[i];
        std::memcpy(entry.Name, member.name.data(), member.name.size());
        entry.Timestamp = member.timestamp;
        if (!updateIniFound && SameMemberName(member.name.c_str(), UpdateIniName)) {
            updateIniFound = true;
            updateIni = ReadWholeFile(members[i].path);
            entry.EntryFlags = MemberStored;
            entry.Size = static_cast<DWORD>(updateIni.size());
            entry.StoredSize = entry.Size;
            continue;
        }
        const InputFile file(members[i].path);
        if (file.Size() > UINT32_MAX) {
            throw ToolError(members[i].path, "larger than 4 GiB, beyond what a package can hold");
        }
        entry.EntryFlags = member.compress ? MemberCompressed : MemberStored;
        entry.Size = static_cast<DWORD>(file.Size());
    }
    // Header, UPDATE.INI at offset 16 (the only member with stored bytes, so
    // that is where the lookup places it), the plain directory after it.
    const PackageHeader header = {
        PackageMagic, 0,
        static_cast<DWORD>(AlignedMemberSize(sizeof(PackageHeader) + uint64_t{updateIni.size()})),
        static_cast<DWORD>(entries.size())};
    const uint64_t directoryBytes = sizeof(PackageEntry) * entries.size();
    FolderOutline outline;
    outline.package.resize(header.DirectoryOffset + directoryBytes);
    std::memcpy(outline.package.data(), &header, sizeof header);
    std::memcpy(outline.package.data() + sizeof header, updateIni.data(), updateIni.size());
    std::memcpy(outline.package.data() + header.DirectoryOffset, entries.data(), directoryBytes);
    // Literals take a control bit each; then the end marker and its word.
    outline.mostPackageBytes =
        sizeof(PackageHeader) + directoryBytes +
        (directoryBytes + ControlWordBits - 1) / ControlWordBits * ControlWordBytes +
        2 * ControlWordBytes;
    for (const PackageEntry& entry : entries) {
        outline.mostPackageBytes += AlignedMemberSize(entry.Size);
    }
    return outline;
}
