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
#include <memory>
#include <optional>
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

PackageEntry EntryFor(const PackageMemberInfo& member, bool compressed, uint64_t size,
                      uint64_t storedSize) {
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

// Scratch room handed out to the workers, front to back.
class ScratchRoom {
  public:
    explicit ScratchRoom(PackageScratch* scratch) : scratch(scratch) {}
    uint64_t Take(size_t bytes) {
        Held held(lock_);
        const uint64_t at = end_;
        end_ += bytes;
        return at;
    }
    PackageScratch* const scratch;

  private:
    Lock lock_;
    uint64_t end_ = 0;
};

// A member's stored bytes from the worker that makes them until they are
// written: the last mebibyte or less in memory, the pieces before it in
// scratch room (or everything in memory without scratch).
class StagedBytes {
  public:
    explicit StagedBytes(ScratchRoom& room) : room_(&room) {}

    void Append(std::span<const uint8_t> bytes) {
        size_ += bytes.size();
        if (room_->scratch == nullptr) {
            tail_.insert(tail_.end(), bytes.begin(), bytes.end());
            return;
        }
        while (!bytes.empty()) {
            const size_t take = std::min(bytes.size(), PieceBytes - tail_.size());
            tail_.insert(tail_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(take));
            bytes = bytes.subspan(take);
            if (tail_.size() == PieceBytes) {
                Spill();
            }
        }
    }
    // Starts again empty, keeping the room taken for the next bytes.
    void Clear() {
        used_ = 0;
        size_ = 0;
        tail_.clear();
    }
    // Moves the bytes in memory to scratch, when there is one, and lets
    // their memory go: for bytes that wait for their turn.
    void SetAside() {
        if (room_->scratch != nullptr && !tail_.empty()) {
            Spill();
            std::vector<uint8_t>().swap(tail_);
        }
    }
    uint64_t Size() const { return size_; }

    void WriteTo(PackageOutput& out) const {
        std::vector<uint8_t> piece;
        for (size_t i = 0; i < used_; ++i) {
            piece.resize(pieces_[i].count);
            room_->scratch->Read(pieces_[i].at, piece);
            out.Append(piece);
        }
        out.Append(tail_);
    }

  private:
    static constexpr size_t PieceBytes = size_t{1} << 20;
    struct Piece {
        uint64_t at;
        size_t room;
        size_t count;
    };

    void Spill() {
        if (used_ == pieces_.size()) {
            pieces_.push_back({room_->Take(tail_.size()), tail_.size(), 0});
        } else if (pieces_[used_].room < tail_.size()) {
            pieces_[used_] = {room_->Take(tail_.size()), tail_.size(), 0};
        }
        pieces_[used_].count = tail_.size();
        room_->scratch->Write(pieces_[used_].at, tail_);
        ++used_;
        tail_.clear();
    }

    ScratchRoom* room_;
    std::vector<Piece> pieces_;
    size_t used_ = 0; // pieces holding bytes
    std::vector<uint8_t> tail_;
    uint64_t size_ = 0;
};

// Appends members' stored bytes in member order as workers finish them in
// any order. The worker whose member is next writes it, then every member
// set aside after it that is next in turn; a member that is not next is set
// aside and its worker goes on. Only the turn and the members set aside are
// shared (under lock_); what is written is touched only by the worker whose
// turn it is, and the turn passes under the lock.
class MemberLayout {
  public:
    MemberLayout(size_t count, PackageOutput& out, const std::vector<PackageMemberInfo>& members,
                 const PackageMemberDone& done)
        : out_(out), members_(members), done_(done), entries_(count) {}

    // Member k's entry and stored bytes, from the worker that made them.
    void Finished(size_t k, const PackageEntry& entry, StagedBytes&& stored) {
        if (!IsNext(k)) {
            stored.SetAside();
            Held held(lock_);
            // The turn may have come while the bytes were being set aside.
            if (turn_ != k) {
                aside_.push_back({k, entry, std::move(stored)});
                return;
            }
        }
        stored.WriteTo(out_);
        Close(k, entry);
        PassTurn(k);
    }

    // Whether member k's turn has come: every member before it is written,
    // and nobody but its worker writes until it passes the turn on.
    bool IsNext(size_t k) {
        Held held(lock_);
        return turn_ == k;
    }
    // Where member k's worker writes its stored bytes itself in its turn
    // (IsNext), then calls WrittenInTurn.
    PackageOutput& Output() { return out_; }
    void WrittenInTurn(size_t k, const PackageEntry& entry) {
        Close(k, entry);
        PassTurn(k);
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
        size_t member;
        PackageEntry entry;
        StagedBytes stored;
    };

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

    // Passes the turn on from member k, writing every member set aside
    // whose turn then comes.
    void PassTurn(size_t k) {
        for (;;) {
            std::optional<Aside> waiting;
            {
                Held held(lock_);
                turn_ = ++k;
                auto found = std::find_if(aside_.begin(), aside_.end(),
                                          [k](const Aside& aside) { return aside.member == k; });
                if (found == aside_.end()) {
                    return;
                }
                waiting.emplace(std::move(*found));
                aside_.erase(found);
            }
            waiting->stored.WriteTo(out_);
            Close(k, waiting->entry);
        }
    }

    PackageOutput& out_;
    const std::vector<PackageMemberInfo>& members_;
    const PackageMemberDone& done_;
    std::vector<PackageEntry> entries_;
    uint64_t written_ = sizeof(PackageHeader);

    Lock lock_;
    size_t turn_ = 0;
    std::vector<Aside> aside_;
};

// Member bytes pass through memory in pieces of this size.
constexpr size_t ReadPiece = size_t{1} << 20;

// Stages the member's block, made by writer; false when it is stored plain
// instead (plainUnlessSmaller, and the block would be no smaller): the
// greedy writer then gives up as soon as its block reaches the member's
// size.
bool StageBlock(BlockWriter writer, PackageMemberData& data, size_t size, bool plainUnlessSmaller,
                StagedBytes& stored, const BlockProgress& progress) {
    if (writer == BlockWriter::Best) {
        std::vector<uint8_t> bytes(size);
        data.Read(0, bytes);
        const std::vector<uint8_t> block = CompressBlockBest(bytes, progress);
        if (plainUnlessSmaller && block.size() >= size) {
            return false;
        }
        stored.Append(block);
        return true;
    }
    uint64_t at = 0;
    return CompressBlockStream(
        size,
        [&](std::span<uint8_t> to) {
            data.Read(at, to);
            at += to.size();
        },
        [&](std::span<const uint8_t> bytes) { stored.Append(bytes); },
        plainUnlessSmaller ? size : UINT64_MAX, progress);
}

// The member's bytes as they are, to take in pieces.
void CopyPlain(PackageMemberData& data, size_t size, const BlockSink& take) {
    std::vector<uint8_t> piece(std::min(size, ReadPiece));
    for (size_t at = 0; at < size; at += piece.size()) {
        piece.resize(std::min(ReadPiece, size - at));
        data.Read(at, piece);
        take(piece);
    }
}

} // namespace

void MemberBytes::Read(uint64_t at, std::span<uint8_t> to) {
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(at), to.size(), to.begin());
}

void PackageBytes::Append(std::span<const uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void PackageBytes::Rewrite(uint64_t offset, std::span<const uint8_t> replacement) {
    std::copy(replacement.begin(), replacement.end(),
              bytes.begin() + static_cast<ptrdiff_t>(offset));
}

void StreamPackage(const std::vector<PackageMemberInfo>& members, const PackageMemberOpener& open,
                   PackageOutput& out, bool plainDirectory, BlockWriter writer, unsigned threads,
                   const PackageMemberDone& memberDone, PackageScratch* scratch,
                   const BlockProgress& progress) {
    for (const PackageMemberInfo& member : members) {
        CheckName(member.name);
    }
    out.Append(BytesOf(PackageHeader{}));
    MemberLayout layout(members.size(), out, members, memberDone);
    ScratchRoom room(scratch);

    // Each worker takes the next member not yet taken.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t k; !failed && (k = next++) < members.size();) {
            try {
                const PackageMemberInfo& member = members[k];
                const std::unique_ptr<PackageMemberData> data = open(k);
                const size_t size = CheckedDword(data->Size(), "member size");
                uint64_t told = 0;
                const BlockProgress tell = [&](size_t bytes) {
                    told += bytes;
                    if (progress) {
                        progress(bytes);
                    }
                };
                // Bytes stored plain are gone through as they are copied.
                const auto tellRest = [&] {
                    if (told < size) {
                        tell(static_cast<size_t>(size - told));
                    }
                };
                StagedBytes stored(room);
                const bool compressed =
                    member.compress &&
                    StageBlock(writer, *data, size, member.plainUnlessSmaller, stored, tell);
                const PackageEntry entry =
                    EntryFor(member, compressed, size, compressed ? stored.Size() : size);
                if (compressed) {
                    layout.Finished(k, entry, std::move(stored));
                } else if (layout.IsNext(k)) {
                    // In its turn a member stored plain goes straight to the
                    // output, not through scratch.
                    CopyPlain(*data, size, [&](std::span<const uint8_t> piece) {
                        layout.Output().Append(piece);
                    });
                    tellRest();
                    layout.WrittenInTurn(k, entry);
                } else {
                    stored.Clear();
                    CopyPlain(*data, size,
                              [&](std::span<const uint8_t> piece) { stored.Append(piece); });
                    tellRest();
                    layout.Finished(k, entry, std::move(stored));
                }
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
        infos, [&](size_t index) { return std::make_unique<MemberBytes>(members[index].data); },
        out, plainDirectory, writer, threads);
    return std::move(out.bytes);
}
