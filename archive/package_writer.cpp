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

PackageEntry EntryFor(const PackageMemberInfo& member, bool compressed, size_t size,
                      size_t storedSize) {
    PackageEntry entry{};
    std::memcpy(entry.Name, member.name.data(), member.name.size());
    entry.EntryFlags = compressed ? MemberCompressed : MemberStored;
    entry.Timestamp = member.timestamp;
    entry.Size = CheckedDword(size, "member size");
    entry.StoredSize = CheckedDword(storedSize, "stored size");
    return entry;
}

// A lock where there are threads; nothing where one worker does it all.
#ifdef FA2_ONE_WORKER
struct Lock {
    void lock() {}
    void unlock() {}
};
#else
using Lock = std::mutex;
#endif

class Held {
  public:
    explicit Held(Lock& lock) : lock_(lock) { lock_.lock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { lock_.unlock(); }

  private:
    Lock& lock_;
};

// Appends members' blocks in member order as workers finish them in any
// order. The worker whose block is next writes it, then every block set
// aside after it that is next in turn; a block that is not next is set aside
// and its worker goes on. Only the turn and the blocks set aside are shared
// (under lock_); what is written is touched only by the worker whose turn it
// is, and the turn passes under the lock.
class MemberLayout {
  public:
    MemberLayout(size_t count, PackageOutput& out, PackageScratch* scratch,
                 const std::vector<PackageMemberInfo>& members, const PackageMemberDone& done)
        : out_(out), scratch_(scratch), members_(members), done_(done), entries_(count) {}

    // Member k's entry and stored bytes, from the worker that made them.
    void Finished(size_t k, const PackageEntry& entry, std::span<const uint8_t> stored) {
        uint64_t at = 0;
        bool next;
        {
            Held held(lock_);
            next = turn_ == k;
            if (!next) {
                if (scratch_ == nullptr) {
                    aside_.push_back({k, entry, {stored.begin(), stored.end()}, 0});
                    return;
                }
                at = scratchEnd_;
                scratchEnd_ += stored.size();
            }
        }
        if (next) {
            Write(k, entry, stored);
        } else {
            scratch_->Write(at, stored);
            {
                Held held(lock_);
                if (turn_ != k) {
                    aside_.push_back({k, entry, {}, at});
                    return;
                }
            }
            // The turn came while the block was being set aside.
            WriteFromScratch(k, entry, at);
        }
        for (;;) {
            Aside waiting;
            {
                Held held(lock_);
                turn_ = ++k;
                auto found = std::find_if(aside_.begin(), aside_.end(),
                                          [k](const Aside& aside) { return aside.member == k; });
                if (found == aside_.end()) {
                    return;
                }
                waiting = std::move(*found);
                aside_.erase(found);
            }
            if (scratch_ == nullptr) {
                Write(k, waiting.entry, waiting.bytes);
            } else {
                WriteFromScratch(k, waiting.entry, waiting.at);
            }
        }
    }

    // Whether every member is written: the turn has passed the last one.
    bool Complete() {
        Held held(lock_);
        return turn_ == entries_.size() && aside_.empty();
    }
    // The end of the members' data, once every member is written.
    uint64_t Written() const { return written_; }
    const std::vector<PackageEntry>& Entries() const { return entries_; }

  private:
    struct Aside {
        size_t member = 0;
        PackageEntry entry{};
        std::vector<uint8_t> bytes; // without scratch
        uint64_t at = 0;            // with scratch
    };

    void Write(size_t k, const PackageEntry& entry, std::span<const uint8_t> stored) {
        out_.Append(stored);
        Close(k, entry);
    }

    void WriteFromScratch(size_t k, const PackageEntry& entry, uint64_t at) {
        std::vector<uint8_t> piece(std::min<size_t>(entry.StoredSize, size_t{1} << 20));
        for (uint64_t done = 0; done < entry.StoredSize;) {
            const size_t count =
                static_cast<size_t>(std::min<uint64_t>(piece.size(), entry.StoredSize - done));
            scratch_->Read(at + done, std::span(piece.data(), count));
            out_.Append(std::span(piece.data(), count));
            done += count;
        }
        Close(k, entry);
    }

    // The zero fill after member k's stored bytes, its entry and its report.
    void Close(size_t k, const PackageEntry& entry) {
        static constexpr uint8_t Zeros[MemberAlignment] = {};
        const uint64_t end = written_ + entry.StoredSize;
        const uint64_t aligned = AlignedMemberSize(end);
        out_.Append(std::span(Zeros, aligned - end));
        written_ = CheckedDword(aligned, "member offset");
        entries_[k] = entry;
        if (done_) {
            done_(members_[k], entry.Size);
        }
    }

    PackageOutput& out_;
    PackageScratch* const scratch_;
    const std::vector<PackageMemberInfo>& members_;
    const PackageMemberDone& done_;
    std::vector<PackageEntry> entries_;
    uint64_t written_ = sizeof(PackageHeader);

    Lock lock_;
    size_t turn_ = 0;
    std::vector<Aside> aside_;
    uint64_t scratchEnd_ = 0;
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
                   const PackageMemberDone& memberDone, PackageScratch* scratch,
                   const BlockProgress& progress) {
    for (const PackageMemberInfo& member : members) {
        CheckName(member.name);
    }
    out.Append(BytesOf(PackageHeader{}));
    MemberLayout layout(members.size(), out, scratch, members, memberDone);

    // Each worker takes the next member not yet taken.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t k; !failed && (k = next++) < members.size();) {
            try {
                const PackageMemberInfo& member = members[k];
                std::vector<uint8_t> storage;
                std::span<const uint8_t> data = read(k, storage);
                const size_t size = data.size();
                std::vector<uint8_t> block;
                bool compressed = false;
                if (member.compress) {
                    block = CompressBlockWith(writer, data, progress);
                    compressed = !member.plainUnlessSmaller || block.size() < size;
                    if (compressed) {
                        std::vector<uint8_t>().swap(storage); // compressed: no longer held
                        data = block;
                    } else {
                        std::vector<uint8_t>().swap(block);
                    }
                } else if (progress) {
                    progress(size); // stored as it is: gone through at once
                }
                layout.Finished(k, EntryFor(member, compressed, size, data.size()), data);
            } catch (...) {
                if (!failed.exchange(true)) {
                    failure = std::current_exception();
                }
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
    // Every member was taken and none failed, so every block is written; a
    // member left out would be a fault of the layout, never of the input.
    if (!layout.Complete()) {
        throw WriterFault("package writer fault: a member's block was never written");
    }

    const uint64_t written = layout.Written();
    PackageHeader header{};
    header.Magic = PackageMagic;
    header.Flags = plainDirectory ? 0 : DirectoryCompressed;
    header.DirectoryOffset = CheckedDword(written, "directory offset");
    header.EntryCount = static_cast<DWORD>(members.size());
    const std::vector<PackageEntry>& entries = layout.Entries();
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
