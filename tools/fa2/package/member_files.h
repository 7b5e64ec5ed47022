// Files on the host as package members: which go in, their names,
// timestamps and storage, shared by fa2 create and fa2 build.
#pragma once

#include "archive/package_writer.h"
#include "tools/fa2/package/member_selection.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

class Progress;

// A file on the host as a member; its bytes are read when it is compressed.
struct MemberFile {
    std::string path;
    PackageMemberInfo member;
};

// A file that cannot be a member, and why; for fa2 lint, which reports it
// and checks the rest.
struct RefusedFile {
    std::string path;
    std::string problem;
};

// The files in this order as members: named after their base names
// (ReadHostName), stamped with their modification times, compressed unless
// a store pattern matches the name. Left out, with one line on stderr for
// each kind: the output itself (the same file, by any name), names an
// exclude pattern matches, and the usual clutter. A pattern that matches
// nothing is a warning naming label. Throws ToolError for a name that
// cannot be a member or is already taken (case-blind, as the program looks
// names up), a folder, or a file whose time cannot be read; with refused, a
// name already taken is put there instead and its file left out. Reads none
// of their bytes.
std::vector<MemberFile> PlanMemberFiles(const std::vector<std::string>& files,
                                        const MemberSelection& selection, const std::string& label,
                                        std::vector<RefusedFile>* refused = nullptr);

// The regular files of a folder and its subfolders as members, named by
// their base names, in member order: "UPDATE.INI" first, then the rest in
// byte order of their code page 932 names; left out and stored as
// PlanMemberFiles says. Refuses (each offender named on stderr, then
// ToolError) links to folders, other kinds of entries, names that cannot be
// members, and a name taken twice; with refused, puts them there instead and
// leaves them out.
std::vector<MemberFile> PlanFolderMembers(const std::string& folder,
                                          const MemberSelection& selection,
                                          std::vector<RefusedFile>* refused = nullptr);

// How members are compressed: the block writer, and on how many threads
// (0: one per core).
struct Packing {
    BlockWriter writer = BlockWriter::Greedy;
    unsigned threads = 0;
};
// --best and -j N, which create and build share.
void AddPackingOptions(CLI::App& command, Packing& packing);

class OutputFile;

// A package written straight into a file as members are compressed.
class PackageFileOutput : public PackageOutput {
  public:
    explicit PackageFileOutput(OutputFile& file) : file_(file) {}
    void Append(std::span<const uint8_t> bytes) override;
    void Rewrite(uint64_t offset, std::span<const uint8_t> bytes) override;
    // The package's length so far.
    uint64_t Length() const { return length_; }

  private:
    OutputFile& file_;
    uint64_t length_ = 0;
};

// Blocks finished ahead of their turn wait in a temporary file beside
// output, removed at the end.
class ScratchFile : public PackageScratch {
  public:
    explicit ScratchFile(const std::string& output);
    ~ScratchFile() override;
    void Write(uint64_t at, std::span<const uint8_t> bytes) override;
    void Read(uint64_t at, std::span<uint8_t> bytes) override;

  private:
    std::unique_ptr<OutputFile> file_; // never committed
};

// StreamPackage of the files into out (blocks ahead of their turn set aside
// in scratch, when given), each file read as a worker takes it, with
// progress shown; a file that cannot be read ends it with a ToolError naming
// the file, and a package too large with one naming output.
void WriteMemberFiles(const std::string& output, const std::vector<MemberFile>& files,
                      PackageOutput& out, PackageScratch* scratch, bool plainDirectory,
                      const Packing& packing);
