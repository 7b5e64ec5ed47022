// Writing whole FA2 packages: header, members in directory order on 16-byte
// boundaries, then the directory. Members are streamed: the header's place
// is reserved and rewritten at the end, since only then is the directory's
// offset known; everything else is appended in order.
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
// GCC 13) has no std::thread nor std::mutex: there one worker does it all.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define FA2_ONE_WORKER 1
#else
#include <condition_variable>
#include <mutex>
#endif

namespace {

template <typename T> std::span<const uint8_t> BytesOf(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

DWORD CheckedDword(uint64_t value, const char* what) {
    if (value > std::numeric_limits<DWORD>::max()) {
        std::string message = "package too large: ";
        message += what;
        message += " beyond 32 bits";
        throw std::invalid_argument(message);
    }
    return static_cast<DWORD>(value);
}

void CheckName(const std::string& name) {
    if (name.empty() || name.size() >= PackageNameSize) {
        std::string message = "member name \"";
        message += name;
        message += "\" must have 1 to ";
        message += std::to_string(PackageNameSize - 1);
        message += " bytes";
        throw std::invalid_argument(message);
    }
}

PackageEntry EntryFor(const PackageMemberInfo& member, size_t size, size_t storedSize) {
    PackageEntry entry{};
    std::memcpy(entry.Name, member.name.data(), member.name.size());
    entry.EntryFlags = member.compress ? MemberCompressed : MemberStored;
    entry.Timestamp = member.timestamp;
    entry.Size = CheckedDword(size, "member size");
    entry.StoredSize = CheckedDword(storedSize, "stored size");
    return entry;
}

// Hands the right to write from one member to the next, in member order.
// Wait(k) returns once the members before k are written (true), or once a
// worker has failed (false); Pass(k) lets member k + 1 write; Fail() wakes
// every waiter.
class Turns {
  public:
#ifdef FA2_ONE_WORKER
    bool Wait(size_t) {
        return !failed_;
    }
    void Pass(size_t) {}
    void Fail() {
        failed_ = true;
    }

  private:
    bool failed_ = false;
#else
    bool Wait(size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || next_ == index; });
        return !failed_;
    }
    void Pass(size_t index) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            next_ = index + 1;
        }
        changed_.notify_all();
    }
    void Fail() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    bool failed_ = false;
#endif
};

} // namespace

void PackageBytes::Append(std::span<const uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void PackageBytes::Rewrite(uint64_t offset, std::span<const uint8_t> replacement) {
    std::copy(replacement.begin(), replacement.end(),
              bytes.begin() + static_cast<ptrdiff_t>(offset));
}

void StreamPackage(const std::vector<PackageMemberInfo>& members, const PackageMemberReader& read,
                   PackageOutput& out, bool plainDirectory, BlockWriter writer, unsigned threads,
                   const PackageMemberDone& memberDone) {
    for (const PackageMemberInfo& member : members) {
        CheckName(member.name);
    }
    static constexpr uint8_t Zeros[MemberAlignment] = {};
    out.Append(BytesOf(PackageHeader{}));
    uint64_t written = sizeof(PackageHeader);
    std::vector<PackageEntry> entries(members.size());

    // Each worker takes the next member not yet taken; its block waits only
    // for the members before it to be written, while the other workers go on
    // compressing. Only the writing itself is in member order.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    Turns turns;
    auto work = [&] {
        for (size_t k; !failed && (k = next++) < members.size();) {
            try {
                const PackageMemberInfo& member = members[k];
                std::vector<uint8_t> storage;
                std::span<const uint8_t> data = read(k, storage);
                const size_t size = data.size();
                std::vector<uint8_t> block;
                if (member.compress) {
                    block = CompressBlockWith(writer, data);
                    std::vector<uint8_t>().swap(storage); // compressed: no longer held
                    data = block;
                }
                if (!turns.Wait(k)) {
                    return;
                }
                entries[k] = EntryFor(member, size, data.size());
                out.Append(data);
                const uint64_t end = AlignedMemberSize(written + data.size());
                out.Append(std::span(Zeros, end - written - data.size()));
                written = CheckedDword(end, "member offset");
                if (memberDone) {
                    memberDone(member, size);
                }
                turns.Pass(k);
            } catch (...) {
                if (!failed.exchange(true)) {
                    failure = std::current_exception();
                }
                turns.Fail();
                return;
            }
        }
    };
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    threads = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, members.size())));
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

    PackageHeader header{};
    header.Magic = PackageMagic;
    header.Flags = plainDirectory ? 0 : DirectoryCompressed;
    header.DirectoryOffset = CheckedDword(written, "directory offset");
    header.EntryCount = static_cast<DWORD>(members.size());
    const std::span<const uint8_t> directory(reinterpret_cast<const uint8_t*>(entries.data()),
                                             entries.size() * sizeof(PackageEntry));
    if (plainDirectory) {
        CheckedDword(written + directory.size(), "package length");
        out.Append(directory);
    } else {
        const std::vector<uint8_t> block = CompressBlock(directory);
        CheckedDword(written + block.size(), "package length");
        out.Append(block);
    }
    out.Rewrite(0, BytesOf(header));
}

std::vector<uint8_t> WritePackage(const std::vector<PackageMemberSource>& members,
                                  bool plainDirectory, BlockWriter writer, unsigned threads) {
    std::vector<PackageMemberInfo> infos;
    infos.reserve(members.size());
    for (const PackageMemberSource& member : members) {
        infos.push_back({member.name, member.timestamp, member.compress});
    }
    PackageBytes out;
    StreamPackage(
        infos,
        [&](size_t index, std::vector<uint8_t>&) -> std::span<const uint8_t> {
            return members[index].data;
        },
        out, plainDirectory, writer, threads);
    return std::move(out.bytes);
}
