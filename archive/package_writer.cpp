// Writing whole FA2 packages: header, members in directory order on 16-byte
// boundaries, then the directory.
#include "archive/package_writer.h"

#include "archive/compress.h"
#include "archive/format.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>

// libstdc++ without a thread layer (mingw-w64's win32 thread model before
// GCC 13) has no std::thread: there one worker compresses every member.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define FA2_ONE_WORKER 1
#endif

namespace {

template <typename T> void Append(std::vector<uint8_t>& out, const T& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + sizeof record);
}

DWORD CheckedDword(size_t value, const char* what) {
    if (value > std::numeric_limits<DWORD>::max()) {
        throw std::invalid_argument(std::string("package too large: ") + what + " beyond 32 bits");
    }
    return static_cast<DWORD>(value);
}

PackageEntry EntryFor(const PackageMemberSource& member, size_t storedSize) {
    if (member.name.empty() || member.name.size() >= PackageNameSize) {
        throw std::invalid_argument("member name \"" + member.name + "\" must have 1 to " +
                                    std::to_string(PackageNameSize - 1) + " bytes");
    }
    PackageEntry entry{};
    std::memcpy(entry.Name, member.name.data(), member.name.size());
    entry.EntryFlags = member.compress ? MemberCompressed : MemberStored;
    entry.Timestamp = member.timestamp;
    entry.Size = CheckedDword(member.data.size(), "member size");
    entry.StoredSize = CheckedDword(storedSize, "stored size");
    return entry;
}

// The blocks of the members to compress, made by `threads` workers that each
// take the next member not yet taken. Each block depends on its member
// alone, so the result is the same for any number of workers.
std::vector<std::vector<uint8_t>>
CompressMembers(const std::vector<PackageMemberSource>& members, BlockWriter writer,
                unsigned threads,
                const std::function<void(const PackageMemberSource&)>& memberDone) {
    std::vector<std::vector<uint8_t>> blocks(members.size());
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    // One report at a time (a spin: std::mutex is missing from some thread
    // models, and a report is short).
    std::atomic_flag reporting = ATOMIC_FLAG_INIT;
    auto work = [&] {
        for (size_t k; !failed && (k = next++) < members.size();) {
            try {
                if (members[k].compress) {
                    blocks[k] = CompressBlockWith(writer, members[k].data);
                }
                if (memberDone) {
                    while (reporting.test_and_set(std::memory_order_acquire)) {
                    }
                    memberDone(members[k]);
                    reporting.clear(std::memory_order_release);
                }
            } catch (...) {
                if (!failed.exchange(true)) {
                    failure = std::current_exception();
                }
            }
        }
    };
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    threads = static_cast<unsigned>(std::min<size_t>(threads, members.size()));
#ifdef FA2_ONE_WORKER
    work();
#else
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
#endif
    if (failure) {
        std::rethrow_exception(failure);
    }
    return blocks;
}

} // namespace

std::vector<uint8_t>
WritePackage(const std::vector<PackageMemberSource>& members, bool plainDirectory,
             BlockWriter writer, unsigned threads,
             const std::function<void(const PackageMemberSource&)>& memberDone) {
    std::vector<uint8_t> out(sizeof(PackageHeader), 0);
    std::vector<uint8_t> directory;
    std::vector<std::vector<uint8_t>> blocks =
        CompressMembers(members, writer, threads, memberDone);
    for (size_t k = 0; k < members.size(); ++k) {
        const PackageMemberSource& member = members[k];
        const std::vector<uint8_t>& stored = member.compress ? blocks[k] : member.data;
        Append(directory, EntryFor(member, stored.size()));
        out.insert(out.end(), stored.begin(), stored.end());
        size_t next = AlignedMemberSize(out.size());
        out.resize(CheckedDword(next, "member offset"), 0);
        std::vector<uint8_t>().swap(blocks[k]); // laid out: no longer held
    }

    PackageHeader header{};
    header.Magic = PackageMagic;
    header.Flags = plainDirectory ? 0 : DirectoryCompressed;
    header.DirectoryOffset = CheckedDword(out.size(), "directory offset");
    header.EntryCount = static_cast<DWORD>(members.size());
    std::memcpy(out.data(), &header, sizeof header);

    if (plainDirectory) {
        out.insert(out.end(), directory.begin(), directory.end());
    } else {
        std::vector<uint8_t> block = CompressBlock(directory);
        out.insert(out.end(), block.begin(), block.end());
    }
    CheckedDword(out.size(), "package length");
    return out;
}
