// The FA2 block decoder.
#pragma once

#include "platform/win32.h"

// Why a block did not decode.
enum BlockFailureKind : DWORD {
    BlockDecoded = 0,         // no failure: the end marker was reached
    BlockOverCapacity,        // a code would write past the destination's capacity
    BlockEndedEarly,          // the block's bytes ran out before the end marker
    BlockDistanceBeforeStart, // a match reaches before the first output byte
    BlockDecoderFault,        // no block causes it: the decoder stopped in a state it rules
                              // out, a fault of the decoder itself
};

// What one call of DecompressBlock did.
struct BlockDecodeResult {
    DWORD Produced;           // output bytes written (on failure, those before FailureOffset)
    DWORD Consumed;           // block bytes read: up to and including the last byte of the
                              // end marker, or of the code that failed; when the block
                              // ended early, all of them
    BlockFailureKind Failure; // BlockDecoded on success
    DWORD FailureOffset;      // on failure, the output offset of the code that failed
};

// Decodes the block at source (sourceLength bytes available) into
// destination (room for capacity bytes) and fills *result. Returns 1 when the
// end marker is reached; 0 when the output would pass the capacity, the block
// would be read past its end, or a match reaches before the start of the
// output (or, with BlockDecoderFault, should the decoder ever stop in a state
// it rules out). Never reads or writes out of those bounds. Consumes the block
// only up to its end marker (while far from its end it may look at bytes
// after the code it decodes) and changes no byte past the decoded bytes
// (while far from the capacity it may store some back with the values they
// hold). Allocates nothing and keeps no state.
int DecompressBlock(BYTE* destination, DWORD capacity, const BYTE* source, DWORD sourceLength,
                    BlockDecodeResult* result);

// A block decoded piece by piece: its bytes pulled from Read, its output
// pushed to Write, through two fixed buffers instead of the whole output.
struct BlockStream {
    // Fills up to room bytes at to with the block's next bytes and returns
    // how many; 0 once there are none (or they cannot be had: the caller
    // keeps its own account of why).
    DWORD (*Read)(void* context, BYTE* to, DWORD room);
    // Takes the next count decoded bytes.
    void (*Write)(void* context, const BYTE* from, DWORD count);
    void* Context;
};

// The buffers of a streamed decode: input pulled ahead, and output with the
// window of history that matches reach back into.
constexpr DWORD StreamInputBytes = 64 * 1024;
constexpr DWORD StreamOutputBytes = 256 * 1024;
struct BlockStreamBuffers {
    BYTE Input[StreamInputBytes];
    BYTE Output[StreamOutputBytes];
};

// DecompressBlock of the block that stream->Read gives, into up to capacity
// bytes that go to stream->Write in order: the same codes, checks, result
// and return value as DecompressBlock over the whole block and a
// destination of capacity bytes, whatever pieces Read gives. The bytes
// before a failed code are written too. Allocates nothing; buffers is its
// working room.
int DecompressBlockStream(DWORD capacity, const BlockStream* stream, BlockStreamBuffers* buffers,
                          BlockDecodeResult* result);
