// What both block writers find their repeats with (tools and tests only):
// one hash of a prefix of fixed length, chains of earlier positions whose
// prefixes hash alike, and the newest position of each 2-byte pair.
#pragma once

#include "archive/format.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace matching {

static_assert(std::endian::native == std::endian::little, "prefixes are read little-endian");

// Positions in the chains are 32 bits (a member's size is a DWORD), so that
// the tables walked and written at every position stay in the nearer caches;
// Nowhere ends a chain.
inline constexpr uint32_t Nowhere = UINT32_MAX;

// The ring of predecessors: larger than the window, so that a walk, which
// stops at the window's edge, never meets a slot written over.
inline constexpr size_t ChainSlots = 2 * BlockWindow;
static_assert((ChainSlots & (ChainSlots - 1)) == 0, "a slot is a position's low bits");

// Positions counted from `shift` bytes later, as when the bytes they index
// move back by shift (a multiple of ChainSlots, so that a position keeps its
// slot in the ring); one before shift is forgotten. A writer moves its bytes
// only by less than the position it codes less the window, so a forgotten
// position is one that no walk would take any more.
inline void RebasePositions(std::vector<uint32_t>& positions, size_t shift) {
    for (uint32_t& position : positions) {
        position = position == Nowhere || position < shift
                       ? Nowhere
                       : position - static_cast<uint32_t>(shift);
    }
}

// Bytes that a and b have in common from their start, at most limit.
inline size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            return n + std::countr_zero(x ^ y) / 8;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// The first Length (1 to 8) bytes at `at` as a little-endian number, read in
// pieces of 8, 4, 2 and 1 bytes fixed by Length: no branch, and no byte past
// them is read.
template <size_t Length> uint64_t PrefixWord(const uint8_t* at) {
    static_assert(Length >= 1 && Length <= 8);
    uint64_t word = 0;
    if constexpr (Length == 8) {
        std::memcpy(&word, at, 8);
    } else {
        constexpr size_t twoAt = Length & 4;           // where the 2-byte piece lies
        constexpr size_t oneAt = twoAt + (Length & 2); // where the last byte lies
        if constexpr ((Length & 4) != 0) {
            uint32_t piece;
            std::memcpy(&piece, at, 4);
            word = piece;
        }
        if constexpr ((Length & 2) != 0) {
            uint16_t piece;
            std::memcpy(&piece, at + twoAt, 2);
            word |= uint64_t{piece} << (8 * twoAt);
        }
        if constexpr ((Length & 1) != 0) {
            word |= uint64_t{at[oneAt]} << (8 * oneAt);
        }
    }
    return word;
}

// 2^64 divided by the golden ratio: a multiplier that spreads every input
// bit over the top bits of the product.
inline constexpr uint64_t HashFactor = 0x9E3779B97F4A7C15ull;

// The hash, in Bits bits, of the Length bytes at `at`: their number times
// HashFactor, taking the top bits; a prefix longer than 8 bytes (a multiple
// of 8) folds in its 8-byte words one after the other. It depends on those
// bytes alone.
template <size_t Length, unsigned Bits> size_t PrefixHash(const uint8_t* at) {
    static_assert(Length <= 8 || Length % 8 == 0, "longer prefixes are whole words");
    static_assert(Bits >= 1 && Bits <= 32);
    uint64_t hash = 0;
    if constexpr (Length <= 8) {
        hash = PrefixWord<Length>(at) * HashFactor;
    } else {
        for (size_t i = 0; i < Length; i += 8) {
            hash = (hash ^ PrefixWord<8>(at + i)) * HashFactor;
        }
    }
    return static_cast<size_t>(hash >> (64 - Bits));
}

// How a walk ended: the longest repeat it knows of (the length it started
// from when it found none longer), and how many positions it visited.
struct WalkEnd {
    size_t longest;
    size_t visited;
};

// Earlier positions of one block whose first Length bytes hash alike (in
// HashBits bits), newest first: the newest position of each hash, and for
// every position of the last ChainSlots the one before it with its hash.
// Every repeat of Length bytes or more at a distance within the window lies
// on the chain of its position.
template <size_t Length, unsigned HashBits> class PrefixChain {
  public:
    static constexpr size_t Prefix = Length;

    explicit PrefixChain(const uint8_t* data)
        : data_(data), head_(size_t{1} << HashBits, Nowhere), prev_(ChainSlots, Nowhere) {}

    // Puts pos at the head of its chain; the block holds Length bytes from
    // pos, and every position linked before is earlier.
    void Link(size_t pos) {
        uint32_t& head = head_[PrefixHash<Length, HashBits>(data_ + pos)];
        prev_[pos % ChainSlots] = head;
        head = static_cast<uint32_t>(pos);
    }

    // The bytes have moved back by shift (RebasePositions).
    void Rebase(size_t shift) {
        RebasePositions(head_, shift);
        RebasePositions(prev_, shift);
    }

    // Walks the chain of pos (which has Length bytes) newest first, back to
    // the window's edge, for repeats longer than `best` bytes, compared up to
    // limit bytes. Each one longer than all before it goes to
    // longer(length, distance); the walk stops once one has `enough` bytes
    // (best < enough <= limit). A position newer than a longer repeat cannot
    // have been passed over, so the distance given is the nearest one that
    // repeats that many bytes.
    template <typename Longer>
    WalkEnd Walk(size_t pos, size_t best, size_t enough, size_t limit, Longer&& longer) const {
        const uint8_t* here = data_ + pos;
        size_t visited = 0;
        for (size_t candidate = head_[PrefixHash<Length, HashBits>(here)];
             candidate != Nowhere && pos - candidate <= BlockWindow;
             candidate = prev_[candidate % ChainSlots]) {
            ++visited;
            const uint8_t* there = data_ + candidate;
            // Only a repeat longer than the best so far counts.
            if (there[best] == here[best]) {
                const size_t length = CommonLength(there, here, limit);
                if (length > best) {
                    best = length;
                    longer(length, pos - candidate);
                    if (best >= enough) {
                        break;
                    }
                }
            }
        }
        return {best, visited};
    }

  private:
    const uint8_t* data_;
    std::vector<uint32_t> head_, prev_;
};

// The newest earlier position of each 2-byte pair of one block: the pair is
// its own key, so every entry is a true repeat.
class PairTable {
  public:
    explicit PairTable(const uint8_t* data) : data_(data), last_(size_t{1} << 16, Nowhere) {}

    // The block holds 2 bytes from pos, and every position linked before is
    // earlier.
    void Link(size_t pos) { last_[Key(pos)] = static_cast<uint32_t>(pos); }

    // The bytes have moved back by shift (RebasePositions).
    void Rebase(size_t shift) { RebasePositions(last_, shift); }

    // The distance back to the newest linked position with the pair at pos
    // (which has 2 bytes), or 0 when there is none.
    size_t NearestDistance(size_t pos) const {
        const uint32_t last = last_[Key(pos)];
        return last == Nowhere ? 0 : pos - last;
    }

  private:
    size_t Key(size_t pos) const { return data_[pos] | data_[pos + 1] << 8; }

    const uint8_t* data_;
    std::vector<uint32_t> last_;
};

} // namespace matching
