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
