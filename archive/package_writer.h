// Writing whole FA2 packages (tools and tests only).
#pragma once

#include "archive/compress.h"
#include "archive/package.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct PackageMemberSource {
    std::string name; // code page 932, at most 14 bytes
    std::vector<uint8_t> data;
    FILETIME timestamp{};
    bool compress = true;
};

// A member whose bytes are read only when a worker takes it.
struct PackageMemberInfo {
    std::string name; // code page 932, at most 14 bytes
    FILETIME timestamp{};
    bool compress = true;
    // A member to compress is stored plain instead when its block would be
    // no smaller than its bytes (what an author's tool wants; the tests that
    // need a block of any data leave it off).
    bool plainUnlessSmaller = false;
};

// One member's bytes: how many, and any of them on request. A member is
// read front to back, and once more when compression gives up on it. Used
// by one worker at a time; may throw.
class PackageMemberData {
  public:
    virtual ~PackageMemberData() = default;
    virtual uint64_t Size() const = 0;
    // Fills to with the bytes from at on, all within Size.
    virtual void Read(uint64_t at, std::span<uint8_t> to) = 0;
};

// A member's bytes held elsewhere in memory, which stay put until the
// package is written.
class MemberBytes : public PackageMemberData {
  public:
    explicit MemberBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    void Read(uint64_t at, std::span<uint8_t> to) override;

  private:
    std::span<const uint8_t> bytes_;
};

// Opens member `index`'s bytes when a worker takes it; called from several
// workers at once, one member each, and may throw.
using PackageMemberOpener = std::function<std::unique_ptr<PackageMemberData>(size_t index)>;

// Where a package's bytes go as they are made, front to back; the header is
// appended as zeros first and rewritten once the directory's place is known.
// Called by one worker at a time; may throw.
class PackageOutput {
  public:
    virtual ~PackageOutput() = default;
    virtual void Append(std::span<const uint8_t> bytes) = 0;
    virtual void Rewrite(uint64_t offset, std::span<const uint8_t> bytes) = 0;
};

// Room for blocks made before the blocks ahead of them are written (a
// temporary file): Write is called from several workers at once, each with
// its own range, and Read gives back a range written before. May throw.
class PackageScratch {
  public:
    virtual ~PackageScratch() = default;
    virtual void Write(uint64_t at, std::span<const uint8_t> bytes) = 0;
    virtual void Read(uint64_t at, std::span<uint8_t> bytes) = 0;
};

// A package in memory.
class PackageBytes : public PackageOutput {
  public:
    void Append(std::span<const uint8_t> bytes) override;
    void Rewrite(uint64_t offset, std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> bytes;
};

// Called with each member's size once its stored bytes are written, in
// member order, one call at a time.
using PackageMemberDone = std::function<void(const PackageMemberInfo& member, uint64_t size)>;

// Lays out header, members (16-byte aligned, zero fill) and the directory,
// compressed unless plainDirectory, into out. Members are compressed with
// `writer` (the directory always greedily) on `threads` workers (0: one per
// core) that each take the next member, open it, and read it through as
// they compress it: the greedy writer in its bounded buffer
// (CompressBlockStream), the best one after reading the member whole. A
// member's stored bytes are staged: up to a mebibyte in memory, the rest in
// scratch when it is given (else in memory). They are written at once if
// the members before it are; else they are set aside, their part in memory
// moved to scratch when given, and whichever worker writes the member
// before it writes them too. Either way no worker waits for another, and
// with scratch a worker of the greedy writer holds a few mebibytes whatever
// the members' sizes. Each block depends on its member alone, so the
// package is the same for any number of workers. Throws
// std::invalid_argument for a name that is empty or longer than 14 bytes
// (checked before any member is opened) or a package beyond 32-bit offsets,
// and passes on what open, a member's Read, out or scratch throws; out is
// then incomplete. WriterFault names a fault of the writers themselves,
// never of the members. progress is told of every member's bytes as its
// worker goes through them (BlockProgress), from any worker, several at
// the same time.
void StreamPackage(const std::vector<PackageMemberInfo>& members, const PackageMemberOpener& open,
                   PackageOutput& out, bool plainDirectory,
                   BlockWriter writer = BlockWriter::Greedy, unsigned threads = 1,
                   const PackageMemberDone& memberDone = {}, PackageScratch* scratch = nullptr,
                   const BlockProgress& progress = {});

// StreamPackage of members held in memory, into memory.
std::vector<uint8_t> WritePackage(const std::vector<PackageMemberSource>& members,
                                  bool plainDirectory, BlockWriter writer = BlockWriter::Greedy,
                                  unsigned threads = 1);
