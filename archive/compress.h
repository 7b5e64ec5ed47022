// The FA2 block writers (tools and tests only; never linked into the updater).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

// What the writers throw, and only for a state they rule out for every
// input (a code the format cannot hold, a path that does not lead back to
// the start, a member's block never written): a fault of the writer itself,
// never of the data. No block is written then.
class WriterFault : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Told how many more bytes of its input a writer has gone through: about
// every mebibyte, and the rest at its end; called on the writer's thread.
// For progress lines only: the block does not depend on it.
using BlockProgress = std::function<void(size_t bytes)>;

// The greedy block: at each position the longest match (at most 282 bytes)
// over every distance up to 8192, the smallest distance among equals, 2-byte
// matches only as short matches (distance <= 2303), the end marker, and the
// single 1 bit after it where the last control word has room.
std::vector<uint8_t> CompressBlock(std::span<const uint8_t> data,
                                   const BlockProgress& progress = {});

// Fills `to` with the next bytes of a block's data, front to back; may throw.
using BlockSource = std::function<void(std::span<uint8_t> to)>;
// Takes the next bytes of a block, front to back, once they are final; may
// throw.
using BlockSink = std::function<void(std::span<const uint8_t> bytes)>;

// CompressBlock of size bytes read through input, the block given to output
// as it is made: the same bytes, in about 6 MiB whatever the size (the
// input passes through a buffer of 2 MiB that keeps the window; the block
// is given each time the buffer moves on). Returns false, having given only a part,
// once the block reaches giveUpAt bytes: a writer that stores plain what
// compression does not shrink need not make the rest.
bool CompressBlockStream(size_t size, const BlockSource& input, const BlockSink& output,
                         uint64_t giveUpAt = UINT64_MAX, const BlockProgress& progress = {});

// How a writer chooses its codes: Greedy is CompressBlock, which reproduces
// the original packages; Best is CompressBlockBest.
enum class BlockWriter { Greedy, Best };

// The smallest block this format allows for data, up to the packing of
// control bits into words: a shortest path over every position, where the
// edges are a literal, the short match at the nearest 2-byte repeat, and for
// each length from 3 to 282 the long match at the nearest distance that
// repeats that many bytes (every code's cost in bits is fixed, and grows
// with the distance range, so the nearest distance is the cheapest). The
// path minimises 8 x data bytes + control bits; a block's length is its data
// bytes plus 4 bytes per started word, so the block is at most 3 bytes
// longer than the shortest possible (31 bits of slack over the bit count,
// less than 4 bytes). Decoded by the same decoder as every block.
std::vector<uint8_t> CompressBlockBest(std::span<const uint8_t> data,
                                       const BlockProgress& progress = {});

std::vector<uint8_t> CompressBlockWith(BlockWriter writer, std::span<const uint8_t> data,
                                       const BlockProgress& progress = {});
