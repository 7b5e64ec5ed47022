// DecompressBlock on arbitrary blocks: the first two bytes give the output
// capacity, the rest is the block. DecompressBlockStream, given the block in
// pieces whose sizes the first byte sets, agrees with it.
#include "archive/decompress.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Decodes the first `length` bytes of block (an exactly sized heap copy, so
// that any read past them is caught) into a destination of capacity bytes.
int DecodeCopy(const std::vector<BYTE>& block, DWORD length, std::vector<BYTE>& out,
               BlockDecodeResult* result) {
    std::vector<BYTE> copy(block.begin(), block.begin() + length);
    return DecompressBlock(out.data(), static_cast<DWORD>(out.size()), copy.data(), length, result);
}

struct Pieces {
    const std::vector<BYTE>* block;
    size_t at;
    DWORD piece;
    std::vector<BYTE> written;
};

DWORD ReadPiece(void* context, BYTE* to, DWORD room) {
    auto& pieces = *static_cast<Pieces*>(context);
    const size_t count = std::min<size_t>({pieces.piece, room, pieces.block->size() - pieces.at});
    std::memcpy(to, pieces.block->data() + pieces.at, count);
    pieces.at += count;
    return static_cast<DWORD>(count);
}

void WritePiece(void* context, const BYTE* from, DWORD count) {
    auto& written = static_cast<Pieces*>(context)->written;
    written.insert(written.end(), from, from + count);
}

// The streamed decode returns, reports and writes what the whole one did.
void CheckStreamAgrees(const std::vector<BYTE>& block, DWORD capacity, DWORD piece, int returned,
                       const BlockDecodeResult& result, const std::vector<BYTE>& out) {
    Pieces pieces{&block, 0, piece, {}};
    const BlockStream stream = {ReadPiece, WritePiece, &pieces};
    static BlockStreamBuffers buffers;
    BlockDecodeResult streamed;
    if (DecompressBlockStream(capacity, &stream, &buffers, &streamed) != returned ||
        streamed.Produced != result.Produced || streamed.Consumed != result.Consumed ||
        streamed.Failure != result.Failure || streamed.FailureOffset != result.FailureOffset ||
        pieces.written.size() != result.Produced ||
        !std::equal(pieces.written.begin(), pieces.written.end(), out.begin())) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    DWORD capacity = data[0] | data[1] << 8;
    // Exactly sized heap copies, so that any access past them is caught.
    std::vector<BYTE> block(data + 2, data + size);
    const auto length = static_cast<DWORD>(block.size());
    std::vector<BYTE> out(capacity);
    BlockDecodeResult result;
    const int returned = DecompressBlock(out.data(), capacity, block.data(), length, &result);
    CheckStreamAgrees(block, capacity, 1 + data[0] % 64, returned, result, out);
    if (!returned) {
        // A failure is the block's and says where: no byte past the failing
        // code was written, and a block that ended early was read to its end.
        if (result.Failure == BlockDecoded || result.Failure == BlockDecoderFault ||
            result.FailureOffset != result.Produced || result.Produced > capacity ||
            result.Consumed > length ||
            (result.Failure == BlockEndedEarly && result.Consumed != length)) {
            std::abort();
        }
        return 0;
    }
    const DWORD produced = result.Produced;
    if (produced > capacity || result.Failure != BlockDecoded || result.Consumed > length ||
        result.Consumed < 5) {
        std::abort();
    }
    // The block is exactly its consumed bytes: cut there it decodes the same
    // into a destination of exactly its decoded length; one byte less of
    // either is refused, as an early end or as too little room.
    std::vector<BYTE> exact(produced);
    BlockDecodeResult again;
    if (!DecodeCopy(block, result.Consumed, exact, &again) || again.Produced != produced ||
        again.Consumed != result.Consumed || !std::equal(exact.begin(), exact.end(), out.begin())) {
        std::abort();
    }
    if (DecodeCopy(block, result.Consumed - 1, exact, &again) || again.Failure != BlockEndedEarly) {
        std::abort();
    }
    if (produced > 0) {
        std::vector<BYTE> small(produced - 1);
        if (DecompressBlock(small.data(), produced - 1, block.data(), length, &again) ||
            again.Failure != BlockOverCapacity || again.FailureOffset > produced - 1) {
            std::abort();
        }
    }
    return 0;
}
