// Files on the host as package members: their names, timestamps and
// storage, shared by fa2 create and fa2 build.
#pragma once

#include "archive/package_writer.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

class Progress;

// The member name of a file (its base name as ReadHostName reads it);
// throws ToolError naming the file when it cannot be one.
std::string MemberNameFor(const std::string& file, const std::string& baseName);

// A file on the host as a member; its bytes are read when it is compressed.
struct MemberFile {
    std::string path;
    PackageMemberInfo member;
};

// The files in this order as members: named after their base names, stamped
// with their modification times, compressed unless a store glob matches the
// base name. Throws ToolError for a name that cannot be a member or is
// already taken (case-blind, as the program looks names up), or a file whose
// time cannot be read. Reads none of their bytes.
std::vector<MemberFile> PlanMemberFiles(const std::vector<std::string>& files,
                                        const std::vector<std::string>& storeGlobs);

// The regular files of a folder in member order: "UPDATE.INI" first, then
// the rest in byte order of their code page 932 names. Refuses (each
// offender named on stderr, then ToolError) subfolders, other kinds of
// entries, and names that cannot be members.
std::vector<std::string> FolderMemberFiles(const std::string& folder);

// How members are compressed: the block writer, and on how many threads
// (0: one per core).
struct Packing {
    BlockWriter writer = BlockWriter::Greedy;
    unsigned threads = 0;
};
// --best and -j N, which create and build share.
void AddPackingOptions(CLI::App& command, Packing& packing);

// StreamPackage of the files into out (blocks ahead of their turn set aside
// in scratch, when given), each file read as a worker takes it, with
// progress shown; a file that cannot be read ends it with a ToolError naming
// the file, and a package too large with one naming output.
void WriteMemberFiles(const std::string& output, const std::vector<MemberFile>& files,
                      PackageOutput& out, PackageScratch* scratch, bool plainDirectory,
                      const Packing& packing);
