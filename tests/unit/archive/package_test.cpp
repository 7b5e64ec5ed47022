/*
 * Tests writing packages (WritePackage and the streaming StreamPackage) and reading them
 * (OpenPackage, OpenPackageFile, FindPackageMember, FindPackageResource, ReleasePackage) on the
 * simulated machine. The header is read as little DWORDs: flags at 4, directory offset at 8, entry
 * count at 12. Members sit on 16-byte boundaries, and each directory entry is 32 bytes.
 * PackageTest maps a fresh temporary host folder as drive C: and resets the machine around each
 * test. Allocation limits, block counts and the update resource are set and read through
 * machine::TheMachine(). The streaming tests plug in recording output, memory scratch and counted
 * member bytes to observe rewrites, set-aside blocks and how many members a worker holds.
 */
#include "archive/compress.h"
#include "archive/decompress.h"
#include "archive/package.h"
#include "archive/package_writer.h"
#include "common/services.h"
#include "tests/machine/machine.h"

#include "tests/unit/archive/block_builder.h"
#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {

using samples::Bytes;

// Owns a directory returned by OpenPackage or OpenPackageFile and releases it with GlobalFree.
struct DirectoryFree {
    void operator()(PackageHeader* directory) const { GlobalFree(directory); }
};
using Directory = std::unique_ptr<PackageHeader, DirectoryFree>;

// Whether Open goes through a host file and OpenPackageFile, or through OpenPackage on a memory
// copy.
enum class Source { Memory, File };

// Drive C: is mapped to root_ in SetUp, so this path is root_/pkg/UPDATE.FA2 on the host.
const char PackagePath[] = "C:\\pkg\\UPDATE.FA2";

// A fresh host folder as drive C: of the simulated machine.
class PackageTest : public testing::Test {
  protected:
    // The reset comes first so that limits, resources and drives from an earlier test do not carry
    // over. mkdtemp rewrites the XXXXXX in place, which is why it gets pattern.data().
    void SetUp() override {
        machine::TheMachine().Reset();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fa2-archive-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "pkg");
        machine::TheMachine().MapDrive('C', root_);
    }
    // The folder is removed before the reset, and any allocation limit a test set is cleared by
    // the reset.
    void TearDown() override {
        std::filesystem::remove_all(root_);
        machine::TheMachine().Reset();
    }

    // Creates or truncates the file relative to root_. The stream is closed at the end of the
    // statement, so the file is complete before any open.
    void WriteHostFile(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) {
        std::ofstream(root_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Opens the package from a file or from memory; result_ tells how it went.
    Directory Open(Source source, const std::vector<uint8_t>& package) {
        if (source == Source::File) {
            WriteHostFile("pkg/UPDATE.FA2", package);
            return Directory(OpenPackageFile(PackagePath, &result_));
        }
        // An exactly sized heap copy, so that any read past it is caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[package.size()]);
        // The copy is freed when Open returns, while the returned directory is examined afterwards
        // by the caller.
        std::memcpy(copy.get(), package.data(), package.size());
        return Directory(OpenPackage(copy.get(), static_cast<DWORD>(package.size()), &result_));
    }

    std::filesystem::path root_;
    // Receives the outcome of the latest Open or OpenPackageFile made through this fixture.
    PackageOpenResult result_{};
};

// Both timestamp halves vary with time, so a dropped or swapped half shows up as a mismatch.
PackageMemberSource Member(std::string name, std::vector<uint8_t> data, bool compress,
                           DWORD time = 0) {
    PackageMemberSource member;
    member.name = std::move(name);
    member.data = std::move(data);
    member.compress = compress;
    member.timestamp = {time, 0x01D00000 + time};
    return member;
}

// Covers an empty stored member and an empty compressed one, one byte, exactly 16 bytes (no
// padding), 17 bytes (15 bytes of padding), and a 14-character name, one shorter than the
// 15-character names the writers refuse.
std::vector<PackageMemberSource> SampleMembers() {
    return {
        Member("UPDATE.INI", samples::Text(1000, 1), true, 1),
        Member("EMPTY.DAT", {}, false, 2),
        Member("ONE.DAT", {0x5A}, false, 3),
        Member("SIXTEEN.DAT", samples::Random(16, 2), false, 4),
        Member("SEVENTEEN.BIN", samples::Random(17, 3), true, 5),
        Member("ABCDEFGHIJ.KLM", samples::Random(33, 4), false, 6),
        Member("EMPTY.TXT", {}, true, 7),
    };
}

// memcpy reads four bytes in host order at any offset, with no alignment needed.
DWORD Dword(const std::vector<uint8_t>& bytes, size_t at) {
    DWORD value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void SetDword(std::vector<uint8_t>& bytes, size_t at, DWORD value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Decodes into an exactly sized buffer and requires the block to fill it.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& block, size_t size) {
    std::vector<uint8_t> out(size);
    BlockDecodeResult result;
    EXPECT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(size), block.data(),
                                static_cast<DWORD>(block.size()), &result));
    EXPECT_EQ(result.Produced, size);
    return out;
}

// Compares names, sizes and timestamps in order. Flags and stored sizes are left to the callers.
void ExpectEntriesMatch(const PackageHeader* directory,
                        const std::vector<PackageMemberSource>& members) {
    ASSERT_EQ(directory->EntryCount, members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const PackageEntry& entry = PackageEntries(directory)[i];
        EXPECT_STREQ(entry.Name, members[i].name.c_str());
        EXPECT_EQ(entry.Size, members[i].data.size());
        EXPECT_EQ(entry.Timestamp.dwLowDateTime, members[i].timestamp.dwLowDateTime);
        EXPECT_EQ(entry.Timestamp.dwHighDateTime, members[i].timestamp.dwHighDateTime);
    }
}

// The parameter is plainDirectory: true writes the entries as they are, false compresses them.
class PackageLayout : public testing::TestWithParam<bool> {};

TEST_P(PackageLayout, PlacesMembersOnSixteenByteBoundariesWithZeroFill) {
    bool plainDirectory = GetParam();
    std::vector<PackageMemberSource> members = SampleMembers();
    std::vector<uint8_t> package = WritePackage(members, plainDirectory);

    ASSERT_GE(package.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(package.begin(), package.begin() + 4),
              (std::vector<uint8_t>{0x46, 0x41, 0x32, 0x00}));
    // The flags DWORD is 0 for a plain directory and 1 for a compressed one.
    EXPECT_EQ(Dword(package, 4), plainDirectory ? 0u : 1u);
    EXPECT_EQ(Dword(package, 12), members.size());
    DWORD directoryOffset = Dword(package, 8);
    // The directory starts at a 16-byte boundary, like the members.
    EXPECT_EQ(directoryOffset % 16, 0u);

    std::vector<uint8_t> entryBytes(package.begin() + directoryOffset, package.end());
    if (!plainDirectory) {
        // A compressed directory is the greedy block of the 32-byte entries, so compressing its
        // decoded form again must reproduce it exactly.
        EXPECT_EQ(entryBytes, CompressBlock(Decode(entryBytes, 32 * members.size())));
        entryBytes = Decode(entryBytes, 32 * members.size());
    }
    ASSERT_EQ(entryBytes.size(), 32 * members.size());
    const auto* entries = reinterpret_cast<const PackageEntry*>(entryBytes.data());

    // The first member follows the 16-byte header.
    size_t offset = 16;
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        const PackageEntry& entry = entries[i];
        const std::vector<uint8_t>& data = members[i].data;
        // The name, then zero bytes up to the flags.
        std::vector<char> name(entry.Name, entry.Name + PackageNameSize);
        std::vector<char> expectedName(PackageNameSize, 0);
        std::copy(members[i].name.begin(), members[i].name.end(), expectedName.begin());
        EXPECT_EQ(name, expectedName);
        // 0x02 marks a compressed member and 0x01 a stored one.
        EXPECT_EQ(entry.EntryFlags, members[i].compress ? 0x02 : 0x01);
        EXPECT_EQ(entry.Size, data.size());

        std::vector<uint8_t> stored(package.begin() + offset,
                                    package.begin() + offset + entry.StoredSize);
        if (members[i].compress) {
            EXPECT_EQ(stored, CompressBlock(data));
            EXPECT_EQ(Decode(stored, data.size()), data);
        } else {
            EXPECT_EQ(stored, data);
        }
        // The stored size is rounded up to a multiple of 16: 17 gives 32, 16 stays 16, and 0 stays
        // 0, so an empty member takes no space.
        size_t next = offset + (entry.StoredSize + 15) / 16 * 16;
        EXPECT_TRUE(std::all_of(package.begin() + offset + entry.StoredSize, package.begin() + next,
                                [](uint8_t b) { return b == 0; }));
        offset = next;
    }
    // The padded members end exactly where the directory begins.
    EXPECT_EQ(offset, directoryOffset);
}

INSTANTIATE_TEST_SUITE_P(Package, PackageLayout, testing::Bool(),
                         [](const auto& info) { return info.param ? "Plain" : "Compressed"; });

TEST(WritePackage, IsTheSameOnAnyNumberOfThreads) {
    // More members than threads, of very different sizes, some stored.
    std::vector<PackageMemberSource> members;
    for (int i = 0; i < 9; ++i) {
        PackageMemberSource member;
        member.name = "M" + std::to_string(i) + ".BIN";
        // Sizes spread from 1000 to about 200000 bytes. For example, i = 1 gives 38919 and i = 6
        // gives 1000 + 227514 % 200000 = 28514.
        member.data = samples::Mixed(static_cast<size_t>(1000 + (i * 37919) % 200000), i);
        // Members 3 and 7 are stored, and the rest are compressed.
        member.compress = i % 4 != 3;
        member.timestamp = {static_cast<DWORD>(i), 1};
        members.push_back(std::move(member));
    }
    for (BlockWriter writer : {BlockWriter::Greedy, BlockWriter::Best}) {
        const std::vector<uint8_t> one = WritePackage(members, false, writer, 1);
        // Thread counts below, equal to and above the member count, and 0, must all give the
        // single-thread bytes.
        for (unsigned threads : {2u, 3u, 16u, 0u}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(WritePackage(members, false, writer, threads), one);
        }
    }
    // With no writer or thread count given, the result equals the greedy writer on four threads.
    EXPECT_EQ(WritePackage(members, false), WritePackage(members, false, BlockWriter::Greedy, 4));
}

TEST(WritePackage, RefusesNamesThatDoNotFit) {
    // An empty name and a 15-character name must both be refused with invalid_argument.
    for (const char* name : {"", "ABCDEFGHIJK.LMN"}) {
        EXPECT_THROW(WritePackage({Member(name, {1, 2, 3}, false)}, false), std::invalid_argument)
            << '"' << name << '"';
    }
}

// Members of very different sizes, some stored, for the streaming tests.
std::vector<PackageMemberSource> StreamedMembers() {
    std::vector<PackageMemberSource> members;
    for (int i = 0; i < 11; ++i) {
        PackageMemberSource member;
        member.name = "S" + std::to_string(i) + ".BIN";
        // Sizes are (i * 7919) % 90000, so member 0 is empty and member 1 has 7919 bytes.
        member.data = samples::Mixed(static_cast<size_t>((i * 7919) % 90000), i + 20);
        // Members 1, 4, 7 and 10 are stored.
        member.compress = i % 3 != 1;
        member.timestamp = {static_cast<DWORD>(i), 2};
        members.push_back(std::move(member));
    }
    return members;
}

// The member descriptions without their bytes. The streaming calls get the bytes from their open
// callback, by index.
std::vector<PackageMemberInfo> InfosOf(const std::vector<PackageMemberSource>& members) {
    std::vector<PackageMemberInfo> infos;
    for (const PackageMemberSource& member : members) {
        infos.push_back({member.name, member.timestamp, member.compress});
    }
    return infos;
}

// Appends in memory and records what is rewritten.
class RecordingOutput : public PackageOutput {
  public:
    // Plain appends, so the final bytes can be compared with WritePackage's output.
    void Append(std::span<const uint8_t> more) override {
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    // Logs the offset and length of each rewrite. A rewrite has to fall inside bytes already
    // appended.
    void Rewrite(uint64_t offset, std::span<const uint8_t> replacement) override {
        rewrites.emplace_back(offset, replacement.size());
        ASSERT_LE(offset + replacement.size(), bytes.size());
        std::copy(replacement.begin(), replacement.end(), bytes.begin() + offset);
    }
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint64_t, size_t>> rewrites;
};

// Scratch in memory, for blocks set aside.
class MemoryScratch : public PackageScratch {
  public:
    void Write(uint64_t at, std::span<const uint8_t> bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bytes_.size() < at + bytes.size()) {
            bytes_.resize(at + bytes.size());
        }
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + at);
        ++writes;
        if (onWrite) {
            onWrite();
        }
    }
    void Read(uint64_t at, std::span<uint8_t> bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ASSERT_LE(at + bytes.size(), bytes_.size());
        std::copy(bytes_.begin() + at, bytes_.begin() + at + bytes.size(), bytes.begin());
    }
    std::function<void()> onWrite;
    size_t writes = 0;

  private:
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
};

// Members the calling thread has open.
thread_local int openHere = 0;

// A member's bytes that count how many the thread holds open at a time.
class CountedBytes : public MemberBytes {
  public:
    // Raises mostHere to the largest number of members any one thread has had open at once. On
    // failure, compare_exchange_weak reloads most. The loop ends once the recorded value is at
    // least this thread's count.
    CountedBytes(std::span<const uint8_t> bytes, std::atomic<int>& mostHere) : MemberBytes(bytes) {
        ++openHere;
        int most = mostHere;
        while (openHere > most && !mostHere.compare_exchange_weak(most, openHere)) {
        }
    }
    // The count falls when the member's bytes are destroyed, so it only counts bytes still held.
    ~CountedBytes() override { --openHere; }
};

TEST(StreamPackage, OpensOneMemberPerWorkerAndWritesInMemberOrder) {
    const std::vector<PackageMemberSource> members = StreamedMembers();
    const std::vector<uint8_t> expected = WritePackage(members, false);
    for (unsigned threads : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> mostHere{0};
        std::vector<size_t> done;
        RecordingOutput out;
        MemoryScratch scratch;
        // Arguments: members, open callback, output, plainDirectory, writer, thread count, done
        // callback, scratch.
        StreamPackage(
            InfosOf(members),
            [&](size_t index) {
                return std::make_unique<CountedBytes>(members[index].data, mostHere);
            },
            out, false, BlockWriter::Greedy, threads,
            [&](const PackageMemberInfo& member, uint64_t size) {
                // Names in StreamedMembers are unique, so the name gives back the member's index.
                const auto it = std::find_if(members.begin(), members.end(),
                                             [&](const auto& m) { return m.name == member.name; });
                ASSERT_NE(it, members.end());
                EXPECT_EQ(size, it->data.size());
                done.push_back(static_cast<size_t>(it - members.begin()));
            },
            &scratch);
        // No thread ever held two members' bytes at once, whatever the thread count.
        EXPECT_EQ(mostHere, 1);
        // One worker writes each member in its turn, never setting it aside.
        if (threads == 1) {
            EXPECT_EQ(scratch.writes, 0u);
        }
        std::vector<size_t> inOrder(members.size());
        std::iota(inOrder.begin(), inOrder.end(), size_t{0});
        // The done callback runs once per member, in member order, even when workers finish out of
        // order.
        EXPECT_EQ(done, inOrder);
        EXPECT_EQ(out.bytes, expected);
        // Everything but the header is appended once, in its place.
        EXPECT_EQ(out.rewrites,
                  (std::vector<std::pair<uint64_t, size_t>>{{0, sizeof(PackageHeader)}}));
    }
}

// Progress covers every byte of every member once, compressed or stored, on
// any number of workers, and leaves the package as it is.
TEST(StreamPackage, ProgressIsToldOfEveryMembersBytes) {
    const std::vector<PackageMemberSource> members = StreamedMembers();
    const std::vector<uint8_t> expected = WritePackage(members, false);
    uint64_t total = 0;
    for (const PackageMemberSource& member : members) {
        total += member.data.size();
    }
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        std::atomic<uint64_t> told{0};
        PackageBytes out;
        StreamPackage(
            InfosOf(members),
            [&](size_t index) { return std::make_unique<MemberBytes>(members[index].data); }, out,
            false, BlockWriter::Greedy, threads, {}, nullptr, [&](size_t bytes) { told += bytes; });
        // Each member's size is told exactly once in total, including the stored members.
        EXPECT_EQ(told, total);
        EXPECT_EQ(out.bytes, expected);
    }
}

TEST(StreamPackage, ABlockWhoseTurnComesWhileItIsSetAsideIsStillWritten) {
    // Member 0 is read only once member 1's block is being set aside, and
    // that block is held there until member 0 is written: its turn then
    // comes while it is set aside.
    const std::vector<PackageMemberSource> members = StreamedMembers();
    std::mutex mutex;
    std::condition_variable changed;
    bool settingAside = false;
    bool firstWritten = false;
    // The 60-second limit turns a deadlock into a failed expectation instead of a hung test.
    auto await = [&](const bool& flag) {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return flag; }));
    };
    auto raise = [&](bool& flag) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            flag = true;
        }
        changed.notify_all();
    };
    RecordingOutput out;
    MemoryScratch scratch;
    // Only the first scratch write blocks. It signals that a block is being set aside, then holds
    // until member 0 has been reported done.
    scratch.onWrite = [&] {
        if (!settingAside) {
            raise(settingAside);
            await(firstWritten);
        }
    };
    StreamPackage(
        InfosOf(members),
        [&](size_t index) {
            // With two workers, member 0 is opened only after the other worker has begun setting
            // member 1's block aside.
            if (index == 0) {
                await(settingAside);
            }
            return std::make_unique<MemberBytes>(members[index].data);
        },
        out, false, BlockWriter::Greedy, 2,
        [&](const PackageMemberInfo& member, uint64_t) {
            if (member.name == members[0].name) {
                raise(firstWritten);
            }
        },
        &scratch);
    // At least one block went through scratch, and the package is still the one made in memory.
    EXPECT_GE(scratch.writes, 1u);
    EXPECT_EQ(out.bytes, WritePackage(members, false));
}

// A failed read ends the package on any number of threads: the failure
// reaches the caller, no member is read twice, and the header is never
// written. How many members other workers read while the failure unwinds
// depends on the scheduler, so only one worker fixes the count: it takes
// no member after the one that failed.
TEST(StreamPackage, AFailedReadEndsItOnAnyNumberOfThreads) {
    const std::vector<PackageMemberSource> members = StreamedMembers();
    for (unsigned threads : {1u, 2u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        // Atomics, because several workers open members at the same time.
        std::vector<std::atomic<int>> reads(members.size());
        RecordingOutput out;
        EXPECT_THROW(StreamPackage(
                         InfosOf(members),
                         [&](size_t index) {
                             ++reads[index];
                             if (index == 4) {
                                 throw std::runtime_error("unreadable");
                             }
                             return std::make_unique<MemberBytes>(members[index].data);
                         },
                         out, false, BlockWriter::Greedy, threads),
                     std::runtime_error);
        for (size_t index = 0; index < members.size(); ++index) {
            EXPECT_LE(reads[index], 1) << "member " << index;
            if (threads == 1) {
                EXPECT_EQ(reads[index], index <= 4 ? 1 : 0) << "member " << index;
            }
        }
        // The failing member was opened exactly once, on every thread count.
        EXPECT_EQ(reads[4], 1);
        EXPECT_TRUE(out.rewrites.empty());
        ASSERT_GE(out.bytes.size(), sizeof(PackageHeader));
        // The header space was appended as zeros and is filled only by the closing rewrite. After
        // a failure that rewrite never happens, so the header stays zero.
        EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.begin() + sizeof(PackageHeader),
                                [](uint8_t b) { return b == 0; }));
    }
}

// Entry `index` of a package written with a plain directory.
PackageEntry PlainEntryAt(const std::vector<uint8_t>& package, size_t index) {
    // Reads entry `index` straight from the directory offset. This only works when the directory
    // was written plain.
    PackageEntry entry;
    std::memcpy(&entry, package.data() + Dword(package, 8) + index * sizeof(PackageEntry),
                sizeof entry);
    return entry;
}

// An author's tool stores plain what compression would not shrink, and keeps
// the greedy block of everything it does shrink.
TEST(StreamPackage, PlainUnlessSmallerStoresIncompressibleMembersPlain) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool compressed; // with the switch on
    };
    const Case cases[] = {
        {"RANDOM.BIN", samples::Random(5000, 7), false},
        {"TEXT.TXT", samples::Text(5000, 8), true},
        {"EMPTY.DAT", {}, false},
        {"ONE.DAT", {0x41}, false},
    };
    for (bool plainUnlessSmaller : {false, true}) {
        std::vector<PackageMemberInfo> infos;
        for (const Case& c : cases) {
            // Every member asks for compression. The switch alone decides whether it may be stored
            // plain instead.
            PackageMemberInfo info{c.name, {}, true};
            info.plainUnlessSmaller = plainUnlessSmaller;
            infos.push_back(info);
        }
        PackageBytes out;
        StreamPackage(
            infos, [&](size_t index) { return std::make_unique<MemberBytes>(cases[index].data); },
            out, true, BlockWriter::Greedy, 2);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message()
                         << cases[i].name << (plainUnlessSmaller ? " on" : " off"));
            const PackageEntry entry = PlainEntryAt(out.bytes, i);
            // With the switch off every member is compressed, even the empty one. With it on only
            // TEXT.TXT is compressed.
            const bool compressed = !plainUnlessSmaller || cases[i].compressed;
            EXPECT_EQ(entry.EntryFlags, compressed ? MemberCompressed : MemberStored);
            EXPECT_EQ(entry.Size, cases[i].data.size());
            EXPECT_EQ(entry.StoredSize,
                      compressed ? CompressBlock(cases[i].data).size() : cases[i].data.size());
        }
    }
}

// Blocks larger than a worker keeps in memory go through scratch in pieces,
// and a member that compression gives up on is read again and stored plain:
// on any number of workers the package is the one made in memory, with each
// member's bytes or its greedy block in its place.
TEST(StreamPackage, LargeMembersGoThroughScratchInPieces) {
    // Just over 3 MiB each. The +5 and +7 keep the sizes off any power-of-two boundary.
    const std::vector<uint8_t> random = samples::Random((size_t{3} << 20) + 5, 31);
    const std::vector<uint8_t> text = samples::Text((size_t{3} << 20) + 7, 32);
    const std::vector<uint8_t> small = samples::Text(1000, 33);
    // The random data is used for both R1.BIN and R2.BIN.
    const std::vector<const std::vector<uint8_t>*> data = {&random, &text, &small, &random};
    std::vector<PackageMemberInfo> infos;
    for (const char* name : {"R1.BIN", "T.TXT", "S.TXT", "R2.BIN"}) {
        PackageMemberInfo info{name, {}, true};
        info.plainUnlessSmaller = true;
        infos.push_back(info);
    }
    const auto open = [&](size_t index) { return std::make_unique<MemberBytes>(*data[index]); };
    PackageBytes inMemory;
    // Default writer, thread count, callbacks and scratch, as the reference package.
    StreamPackage(infos, open, inMemory, true);
    const std::vector<uint8_t> textBlock = CompressBlock(text);
    const std::vector<uint8_t>& package = inMemory.bytes;
    EXPECT_EQ(PlainEntryAt(package, 0).EntryFlags, MemberStored);
    EXPECT_EQ(PlainEntryAt(package, 1).EntryFlags, MemberCompressed);
    EXPECT_EQ(PlainEntryAt(package, 1).StoredSize, textBlock.size());
    // R1.BIN is stored plain right after the header.
    EXPECT_TRUE(std::equal(random.begin(), random.end(), package.begin() + 16));
    // T.TXT starts where R1.BIN's plain bytes end, rounded up to 16.
    const size_t textAt = AlignedMemberSize(16 + random.size());
    EXPECT_TRUE(std::equal(textBlock.begin(), textBlock.end(),
                           package.begin() + static_cast<ptrdiff_t>(textAt)));
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        RecordingOutput out;
        MemoryScratch scratch;
        std::atomic<uint64_t> told{0};
        StreamPackage(infos, open, out, true, BlockWriter::Greedy, threads, {}, &scratch,
                      [&](size_t bytes) { told += bytes; });
        EXPECT_EQ(out.bytes, package);
        // A block past a mebibyte waits in scratch, even in its turn (it may
        // yet be given up).
        EXPECT_GE(scratch.writes, 2u);
        // Each member's size counts once: two random members, the text and the small one, even
        // though a given-up member is read twice.
        EXPECT_EQ(told, 2 * random.size() + text.size() + small.size());
    }
}

TEST(StreamPackage, RefusesABadNameBeforeReadingAnything) {
    std::vector<PackageMemberSource> members = StreamedMembers();
    // A 15-character name, which does not fit.
    members.back().name = "FIFTEEN_BYTES.X";
    size_t reads = 0;
    RecordingOutput out;
    EXPECT_THROW(StreamPackage(
                     InfosOf(members),
                     [&](size_t index) {
                         ++reads;
                         return std::make_unique<MemberBytes>(members[index].data);
                     },
                     out, false, BlockWriter::Greedy, 2),
                 std::invalid_argument);
    // The name is refused before any member is opened and before any output is made.
    EXPECT_EQ(reads, 0u);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(WritePackage, EmptyCompressedDirectoryIsOnlyAnEndMarker) {
    // The 16-byte header with a directory offset of 16, followed by the five-byte block that the
    // writer makes for an empty directory.
    std::vector<uint8_t> expected = {0x46, 0x41, 0x32, 0x00, // magic
                                     0x01, 0x00, 0x00, 0x00, // directory compressed
                                     0x10, 0x00, 0x00, 0x00, // directory offset
                                     0x00, 0x00, 0x00, 0x00, // no entries
                                     0x00, 0x00, 0x00, 0x7E, 0xFF};
    EXPECT_EQ(WritePackage({}, false), expected);
}

class OpenPackageFrom : public PackageTest, public testing::WithParamInterface<Source> {};

TEST_P(OpenPackageFrom, ReadsTheDirectoryInEitherForm) {
    for (bool plainDirectory : {false, true}) {
        SCOPED_TRACE(plainDirectory ? "plain" : "compressed");
        std::vector<PackageMemberSource> members = SampleMembers();
        std::vector<uint8_t> package = WritePackage(members, plainDirectory);
        Directory directory = Open(GetParam(), package);
        ASSERT_TRUE(directory);
        EXPECT_EQ(result_.Failure, PackageOpened);
        // The header exactly as stored: Flags still tell the directory's form.
        EXPECT_EQ(std::memcmp(directory.get(), package.data(), 16), 0);
        EXPECT_EQ(directory->Flags & DirectoryCompressed, plainDirectory ? 0u : 1u);
        ExpectEntriesMatch(directory.get(), members);
    }
}

TEST_P(OpenPackageFrom, OpensAnEmptyPackage) {
    for (bool plainDirectory : {false, true}) {
        Directory directory = Open(GetParam(), WritePackage({}, plainDirectory));
        ASSERT_TRUE(directory);
        EXPECT_EQ(directory->EntryCount, 0u);
        // With no members the directory begins right after the header, in both forms.
        EXPECT_EQ(directory->DirectoryOffset, 16u);
    }
}

TEST_P(OpenPackageFrom, IgnoresBytesAfterAPlainDirectory) {
    std::vector<PackageMemberSource> members = SampleMembers();
    // A plain directory is read by its entry count alone, so the bytes appended after it are not
    // looked at.
    std::vector<uint8_t> package = WritePackage(members, true);
    package.insert(package.end(), {0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    Directory directory = Open(GetParam(), package);
    ASSERT_TRUE(directory);
    ExpectEntriesMatch(directory.get(), members);
}

TEST_P(OpenPackageFrom, DecodesACompressedDirectoryUpToItsEndMarker) {
    std::vector<PackageMemberSource> members = SampleMembers();
    std::vector<uint8_t> package = WritePackage(members, false);
    package.insert(package.end(), {0xAA, 0xBB, 0xCC});
    Directory directory = Open(GetParam(), package);
    ASSERT_TRUE(directory);
    ExpectEntriesMatch(directory.get(), members);
}

// A damaged package and the failure code its open must report.
struct BadPackage {
    const char* name;
    std::vector<uint8_t> bytes;
    PackageOpenFailure failure;
};

// Starts from the SampleMembers package in the given directory form and applies one edit to it.
std::vector<uint8_t> Edited(bool plainDirectory,
                            const std::function<void(std::vector<uint8_t>&)>& edit) {
    std::vector<uint8_t> package = WritePackage(SampleMembers(), plainDirectory);
    edit(package);
    return package;
}

// The compressed-directory package with its directory block replaced.
std::vector<uint8_t> WithDirectoryBlock(const std::vector<uint8_t>& block, DWORD entryCount) {
    // Cuts the package at its directory offset, appends `block` as the directory, and sets the
    // entry count.
    return Edited(false, [&](std::vector<uint8_t>& p) {
        p.resize(Dword(p, 8));
        p.insert(p.end(), block.begin(), block.end());
        SetDword(p, 12, entryCount);
    });
}

std::vector<BadPackage> BadPackages() {
    using Bytes = std::vector<uint8_t>&;
    return {
        {"HeaderCut", Edited(true, [](Bytes p) { p.resize(15); }), PackageTooShort},
        {"BadMagic", Edited(true, [](Bytes p) { p[2] = '3'; }), PackageWrongMagic},
        {"MagicWithoutNul", Edited(true, [](Bytes p) { p[3] = ' '; }), PackageWrongMagic},
        {"DirectoryPastTheEnd",
         Edited(true, [](Bytes p) { SetDword(p, 8, static_cast<DWORD>(p.size() + 1)); }),
         PackageDirectoryOutside},
        {"DirectoryAt4GiB", Edited(false, [](Bytes p) { SetDword(p, 8, 0xFFFFFFF0u); }),
         PackageDirectoryOutside},
        {"EntryCountOverflows", Edited(true, [](Bytes p) { SetDword(p, 12, 0x08000000u); }),
         PackageTooManyEntries},
        {"EntryCountOverflowsCompressed",
         Edited(false, [](Bytes p) { SetDword(p, 12, 0xFFFFFFFFu); }), PackageTooManyEntries},
        {"EntryCountBeyondTheBlock", Edited(false, [](Bytes p) { SetDword(p, 12, 0x07FFFFFFu); }),
         PackageDirectoryTooShort},
        {"PlainDirectoryCut", Edited(true, [](Bytes p) { p.pop_back(); }), PackageDirectoryCut},
        {"PlainDirectoryOneEntryShort",
         Edited(true, [](Bytes p) { SetDword(p, 12, Dword(p, 12) + 1); }), PackageDirectoryCut},
        {"CompressedDirectoryCut", Edited(false, [](Bytes p) { p.pop_back(); }),
         PackageDirectoryDamaged},
        {"CompressedDirectoryDecodesShort",
         Edited(false, [](Bytes p) { SetDword(p, 12, Dword(p, 12) + 1); }),
         PackageDirectoryWrongSize},
        {"CompressedDirectoryDecodesLong",
         Edited(false, [](Bytes p) { SetDword(p, 12, Dword(p, 12) - 1); }),
         PackageDirectoryDamaged},
        {"CompressedDirectoryReachesBeforeStart",
         WithDirectoryBlock(blocks::BlockBuilder().LongMatch(1, 32).End(), 1),
         PackageDirectoryDamaged},
        {"CompressedDirectoryEmptyBlock", WithDirectoryBlock({}, 0), PackageDirectoryDamaged},
    };
}

TEST_P(OpenPackageFrom, RefusesBadPackages) {
    for (const BadPackage& c : BadPackages()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Open(GetParam(), c.bytes));
        EXPECT_EQ(result_.Failure, c.failure);
        // A refused open must leave no global blocks allocated.
        EXPECT_EQ(machine::TheMachine().globalBlocksInUse, 0);
    }
}

TEST_P(OpenPackageFrom, FailsWhenMemoryRunsOut) {
    // Bytes after the compressed directory make its stored form larger than
    // the decoded one, so that a file's temporary block is the larger need.
    std::vector<uint8_t> package = WritePackage(SampleMembers(), false);
    package.insert(package.end(), 400, 0xAB);
    // 16 + 32 * 7 = 240 bytes: the header and the seven decoded entries, which is what the
    // returned directory takes.
    SIZE_T directoryBytes = 16 + 32 * SampleMembers().size();
    struct Case {
        SIZE_T limit;
        bool opens;
    };
    // One byte short of the directory fails for both sources. Exactly the directory is enough from
    // memory, but not from a file, which also needs its temporary block for the larger stored
    // form. The whole package size is enough for both.
    const Case cases[] = {
        {directoryBytes - 1, false},
        {directoryBytes, GetParam() == Source::Memory},
        {package.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        machine::TheMachine().globalAllocLimit = c.limit;
        Directory directory = Open(GetParam(), package);
        EXPECT_EQ(static_cast<bool>(directory), c.opens);
        EXPECT_EQ(result_.Failure, c.opens ? PackageOpened : PackageNoMemory);
        // After a successful open only the directory block is still in use.
        EXPECT_EQ(machine::TheMachine().globalBlocksInUse, c.opens ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Package, OpenPackageFrom, testing::Values(Source::Memory, Source::File),
                         [](const auto& info) {
                             return info.param == Source::Memory ? "Memory" : "File";
                         });

TEST_F(PackageTest, OpenPackageFileFailsForAMissingFile) {
    // Both a missing file and an unmapped drive report PackageUnreadable.
    for (const char* name : {"C:\\pkg\\MISSING.FA2", "Q:\\UPDATE.FA2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenPackageFile(name, &result_), nullptr);
        EXPECT_EQ(result_.Failure, PackageUnreadable);
    }
}

TEST_F(PackageTest, OpenPackageFromMemoryNeedsAHeader) {
    const BYTE nothing[1] = {};
    // A zero length is too short even for the header, whatever the pointer.
    EXPECT_EQ(OpenPackage(nothing, 0, &result_), nullptr);
    EXPECT_EQ(result_.Failure, PackageTooShort);
}

// The one lookup of the program and fa2: whole names without regard to case,
// the first of equal names, the offset that the stored sizes before it give.
TEST_F(PackageTest, FindPackageMemberTakesTheFirstWholeNameIgnoringCase) {
    std::vector<PackageMemberSource> members = SampleMembers();
    // A lowercase duplicate of ONE.DAT, placed after it, so the lookup must return the earlier
    // entry.
    members.push_back(Member("one.dat", {1, 2}, false, 8));
    std::vector<uint8_t> package = WritePackage(members, false);
    Directory directory = Open(Source::Memory, package);
    ASSERT_TRUE(directory);
    struct Case {
        const char* name;
        const char* found; // null: none
        ULONGLONG offset;
    };
    // UPDATE.INI's block, EMPTY.DAT's nothing, ONE.DAT's byte raised to 16.
    const ULONGLONG oneDat = 16 + AlignedStoredSize(PackageEntries(directory.get())[0].StoredSize);
    const Case cases[] = {
        {"UPDATE.INI", "UPDATE.INI", 16},
        {"update.ini", "UPDATE.INI", 16},
        {"One.Dat", "ONE.DAT", oneDat},
        {"SIXTEEN.DAT", "SIXTEEN.DAT", oneDat + 16},
        {"GAME\\ONE.DAT", nullptr, 0},
        {"ONE.DA", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset so that a lookup which does not write the offset fails the comparison. The offset
        // is only checked when an entry is found.
        ULONGLONG offset = 12345;
        const PackageEntry* entry = FindPackageMember(directory.get(), c.name, &offset);
        if (c.found == nullptr) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->Name, c.found);
        EXPECT_EQ(offset, c.offset);
    }
    ULONGLONG offset = 0;
    // A null directory finds nothing.
    EXPECT_EQ(FindPackageMember(nullptr, "UPDATE.INI", &offset), nullptr);
}

TEST_F(PackageTest, FindPackageResourceYieldsTheResourceBytes) {
    std::vector<uint8_t> package = WritePackage(SampleMembers(), false);
    // The package becomes the executable's simulated update resource.
    machine::TheMachine().updateResource = package;
    DWORD length = 0;
    // A null module handle, with the id given as an integer resource.
    const BYTE* data = FindPackageResource(nullptr, MAKEINTRESOURCEA(UpdateResourceId),
                                           UpdateResourceType, &length);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(length, package.size());
    EXPECT_TRUE(std::equal(package.begin(), package.end(), data));
    Directory directory(OpenPackage(data, length, &result_));
    ASSERT_TRUE(directory);
    ExpectEntriesMatch(directory.get(), SampleMembers());
}

TEST_F(PackageTest, FindPackageResourceFailsWithoutTheResource) {
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> resource;
        LPCSTR id;
    };
    const Case cases[] = {
        {"NoResource", std::nullopt, MAKEINTRESOURCEA(UpdateResourceId)},
        {"EmptyResource", std::vector<uint8_t>{}, MAKEINTRESOURCEA(UpdateResourceId)},
        {"OtherId", WritePackage({}, false), MAKEINTRESOURCEA(UpdateResourceId + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine::TheMachine().updateResource = c.resource;
        DWORD length = 12345;
        EXPECT_EQ(FindPackageResource(nullptr, c.id, UpdateResourceType, &length), nullptr);
        // A failed lookup leaves length as it was.
        EXPECT_EQ(length, 12345u);
    }
}

// ReleasePackage works on the globals PackageDirectory and UpdateIniPath, so both are set up here
// the way the program sets them.
TEST_F(PackageTest, ReleasePackageFreesTheDirectoryAndDeletesTheUpdateIni) {
    WriteHostFile("UPDATE.INI", Bytes("[SETUP]\r\n"));
    std::strcpy(UpdateIniPath, "C:\\UPDATE.INI");
    WriteHostFile("pkg/UPDATE.FA2", WritePackage(SampleMembers(), false));
    PackageDirectory = OpenPackageFile(PackagePath, &result_);
    ASSERT_NE(PackageDirectory, nullptr);

    ReleasePackage();
    EXPECT_EQ(PackageDirectory, nullptr);
    EXPECT_EQ(machine::TheMachine().globalBlocksInUse, 0);
    EXPECT_FALSE(std::filesystem::exists(root_ / "UPDATE.INI"));
    // A second release finds nothing to free or delete.
    ReleasePackage();
    EXPECT_EQ(PackageDirectory, nullptr);
    // Clears the global path so later tests do not see a stale UPDATE.INI.
    UpdateIniPath[0] = 0;
}

} // namespace
