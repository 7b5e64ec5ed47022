// DecompressBlockStream against DecompressBlock: the same result and the same
// bytes for whole blocks, damaged ones and every way of cutting the input,
// over outputs several times the stream's buffers.
#include "archive/compress.h"
#include "archive/decompress.h"

#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// What one decode gave: the return value, the result record and the output bytes, so the whole and
// streaming decoders can be compared in a single EXPECT_EQ.
struct Decoded {
    int returned;
    BlockDecodeResult result;
    std::vector<uint8_t> bytes;
};

// Failure and FailureOffset are compared too, so a refusal must come with the same reason at the
// same place, not just the same verdict.
bool operator==(const Decoded& a, const Decoded& b) {
    return a.returned == b.returned && a.result.Produced == b.result.Produced &&
           a.result.Consumed == b.result.Consumed && a.result.Failure == b.result.Failure &&
           a.result.FailureOffset == b.result.FailureOffset && a.bytes == b.bytes;
}

void PrintTo(const Decoded& d, std::ostream* os) {
    *os << "returned " << d.returned << ", produced " << d.result.Produced << ", consumed "
        << d.result.Consumed << ", failure " << d.result.Failure << " at " << d.result.FailureOffset
        << ", " << d.bytes.size() << " bytes";
}

Decoded WholeDecode(const std::vector<uint8_t>& block, DWORD capacity) {
    Decoded d{};
    std::vector<uint8_t> out(capacity);
    d.returned = DecompressBlock(out.data(), capacity, block.data(),
                                 static_cast<DWORD>(block.size()), &d.result);
    // The output is trimmed to Produced because the streaming decoder's bytes hold only what it
    // wrote.
    out.resize(d.result.Produced);
    d.bytes = std::move(out);
    return d;
}

// The block handed over in pieces of the given sizes in turn.
struct PieceReader {
    const std::vector<uint8_t>* block;
    size_t at = 0;
    std::vector<DWORD> pieces;
    size_t next = 0;
    std::vector<uint8_t>* written;
};

DWORD ReadPiece(void* context, BYTE* to, DWORD room) {
    auto& reader = *static_cast<PieceReader*>(context);
    const size_t left = reader.block->size() - reader.at;
    // next cycles through the piece sizes. The count is then cut to the room offered and to what
    // is left, so the reader returns 0 once the block is used up.
    DWORD count = reader.pieces[reader.next++ % reader.pieces.size()];
    count = std::min<DWORD>({count, room, static_cast<DWORD>(left)});
    std::copy_n(reader.block->data() + reader.at, count, to);
    reader.at += count;
    return count;
}

void WritePiece(void* context, const BYTE* from, DWORD count) {
    auto& reader = *static_cast<PieceReader*>(context);
    reader.written->insert(reader.written->end(), from, from + count);
}

Decoded StreamDecode(const std::vector<uint8_t>& block, DWORD capacity, std::vector<DWORD> pieces) {
    Decoded d{};
    // written points at d.bytes, so WritePiece fills the result directly. The reader on the stack
    // outlives the DecompressBlockStream call that uses it.
    PieceReader reader{&block, 0, std::move(pieces), 0, &d.bytes};
    const BlockStream stream = {ReadPiece, WritePiece, &reader};
    const auto buffers = std::make_unique<BlockStreamBuffers>();
    d.returned = DecompressBlockStream(capacity, &stream, buffers.get(), &d.result);
    return d;
}

// A full StreamInputBytes, single bytes, small uneven pieces, and one byte short of
// StreamInputBytes followed by 2. This puts piece edges at many positions relative to that size.
const std::vector<std::vector<DWORD>> PieceSizes = {
    {StreamInputBytes}, {1}, {7, 1, 4093}, {StreamInputBytes - 1, 2}};

// Text decodes to about four times its block; random bytes fill the window
// with literals; long runs make the longest matches.
std::vector<std::vector<uint8_t>> Samples() {
    // Runs of 5000 equal bytes, cycling through the values 0, 1 and 2.
    std::vector<uint8_t> runs(900000);
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i] = static_cast<uint8_t>((i / 5000) % 3);
    }
    // The text's output passes StreamOutputBytes more than three times and ends with a remainder
    // of 12345.
    return {samples::Text(3 * StreamOutputBytes + 12345, 1), samples::Random(700000, 2),
            std::move(runs)};
}

TEST(DecompressBlockStream, DecodesAsTheWholeDecoderDoesInAnyPieces) {
    for (const std::vector<uint8_t>& data : Samples()) {
        const std::vector<uint8_t> block = CompressBlock(data);
        const auto size = static_cast<DWORD>(data.size());
        const Decoded whole = WholeDecode(block, size);
        ASSERT_EQ(whole.bytes, data);
        for (const std::vector<DWORD>& pieces : PieceSizes) {
            // Every piece pattern must reproduce the whole decode exactly, result record included.
            EXPECT_EQ(StreamDecode(block, size, pieces), whole) << "piece " << pieces[0];
        }
        // Room to spare, and one byte too little: refused where the whole
        // decoder refuses it.
        EXPECT_EQ(StreamDecode(block, size + 1000, {4096}), WholeDecode(block, size + 1000));
        // One byte less than the data needs: both decoders must refuse with BlockOverCapacity.
        const Decoded short1 = StreamDecode(block, size - 1, {4096});
        EXPECT_EQ(short1, WholeDecode(block, size - 1));
        EXPECT_EQ(short1.result.Failure, BlockOverCapacity);
    }
}

TEST(DecompressBlockStream, RefusesDamageWhereTheWholeDecoderDoes) {
    const std::vector<uint8_t> data = samples::Text(2 * StreamOutputBytes, 3);
    const std::vector<uint8_t> block = CompressBlock(data);
    const auto size = static_cast<DWORD>(data.size());
    std::mt19937 generator(7);
    std::uniform_int_distribution<size_t> position(0, block.size() - 1);
    int refused = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<uint8_t> damaged = block;
        // One trial in three truncates the block at a random point, possibly to nothing. The
        // others XOR a random byte with 1 + trial, which runs from 1 to 60 and so always changes
        // the byte.
        if (trial % 3 == 0) {
            damaged.resize(position(generator)); // cut short
        } else {
            damaged[position(generator)] ^= static_cast<uint8_t>(1 + trial);
        }
        const Decoded whole = WholeDecode(damaged, size);
        // Counts the trials the whole decoder refuses, for the check after the loop.
        refused += whole.returned == 0;
        // The piece size differs on each trial, from 1000 to 1059.
        EXPECT_EQ(StreamDecode(damaged, size, {1000 + static_cast<DWORD>(trial)}), whole)
            << "trial " << trial;
    }
    // The trials reach the refusals, not only blocks that still decode.
    EXPECT_GT(refused, 20);
}

} // namespace
