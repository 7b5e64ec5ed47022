// The FA2 block decoder: LZ77 codes steered by 32-bit control words that are
// interleaved with the data bytes in one forward stream.
#include "archive/decompress.h"

#include "archive/format.h"

#include <cstddef>
#include <cstring>

namespace {

// The most control bits one code takes: a long match (2) with the widest
// distance code (4 selecting bits and 4 low bits) and the longest bit-coded
// length (5 selecting bits and 4 extra bits).
constexpr DWORD MostCodeBits = 2 + (DistanceRangeCount - 1) +
                               DistanceRanges[DistanceRangeCount - 1].LowBits +
                               (LengthCodeCount - 1) + LengthCodes[LengthCodeCount - 2].ExtraBits;
static_assert(MostCodeBits == 19 && MostCodeBits <= ControlWordBits);
// The most input one code can take: two data bytes (a distance byte and a
// length byte) and, since its bits fit one word, at most one fresh word.
constexpr DWORD LongestCode = 2 + ControlWordBytes;

enum CodeResult { CodeDone, CodeEnd, CodeOverCapacity, CodeEndedEarly, CodeDistanceBeforeStart };

// Reading position in the block and in the output. In the checked form a read
// past the block's end yields zeros and sets overrun; the code that caused it
// is then refused before it writes anything.
struct BlockCursor {
    const BYTE* in;
    const BYTE* inEnd;
    BYTE* out;
    BYTE* outStart;
    BYTE* outEnd;
    DWORD word;   // control bits not yet taken, at the top
    int bitsLeft; // how many of them remain
    bool overrun;
};

template <bool Checked> inline DWORD LoadWord(BlockCursor& c) {
    DWORD word = 0;
    if (Checked && c.inEnd - c.in < static_cast<ptrdiff_t>(ControlWordBytes)) {
        c.overrun = true;
        return 0;
    }
    std::memcpy(&word, c.in, ControlWordBytes);
    c.in += ControlWordBytes;
    return word;
}

template <bool Checked> inline DWORD TakeBit(BlockCursor& c) {
    if (c.bitsLeft == 0) {
        c.word = LoadWord<Checked>(c);
        c.bitsLeft = ControlWordBits;
    }
    --c.bitsLeft;
    DWORD bit = c.word >> 31;
    c.word <<= 1;
    return bit;
}

// A field of 1 to 4 bits, most significant first.
template <bool Checked> inline DWORD TakeBits(BlockCursor& c, int count) {
    if (c.bitsLeft >= count) {
        DWORD value = c.word >> (32 - count);
        c.word <<= count;
        c.bitsLeft -= count;
        return value;
    }
    DWORD value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 1) | TakeBit<Checked>(c);
    }
    return value;
}

template <bool Checked> inline DWORD TakeByte(BlockCursor& c) {
    if (Checked && c.in == c.inEnd) {
        c.overrun = true;
        return 0;
    }
    return *c.in++;
}

// A distance from range R of the distance table: the byte with the high
// bits of the offset within the range, then the low bits. The table is
// constexpr, so each instance compiles to fixed shifts and adds.
template <bool Checked, int R> inline DWORD TakeRangeDistance(BlockCursor& c) {
    constexpr DistanceRange range = DistanceRanges[R];
    DWORD high = TakeByte<Checked>(c);
    return range.First + (high << range.LowBits) +
           TakeBits<Checked>(c, static_cast<int>(range.LowBits));
}

// Distance code of a long match: range i follows i zero bits and a 1, the
// last range its zero bits alone.
template <bool Checked> inline DWORD TakeLongDistance(BlockCursor& c) {
    static_assert(DistanceRangeCount == 5, "one branch per range");
    if (TakeBit<Checked>(c)) {
        return TakeRangeDistance<Checked, 0>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeRangeDistance<Checked, 1>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeRangeDistance<Checked, 2>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeRangeDistance<Checked, 3>(c);
    }
    return TakeRangeDistance<Checked, 4>(c);
}

// A length from code I of the length table, with its extra bits.
template <bool Checked, int I> inline DWORD TakeCodedLength(BlockCursor& c) {
    constexpr LengthCode code = LengthCodes[I];
    if constexpr (code.ExtraBits == 0) {
        return code.First;
    } else {
        return code.First + TakeBits<Checked>(c, static_cast<int>(code.ExtraBits));
    }
}

// Length code of a long match: code i follows i zero bits and a 1; the last
// code, its zero bits alone, carries its extra value as a data byte.
template <bool Checked> inline DWORD TakeLongLength(BlockCursor& c) {
    static_assert(LengthCodeCount == 6, "one branch per code");
    if (TakeBit<Checked>(c)) {
        return TakeCodedLength<Checked, 0>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeCodedLength<Checked, 1>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeCodedLength<Checked, 2>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeCodedLength<Checked, 3>(c);
    }
    if (TakeBit<Checked>(c)) {
        return TakeCodedLength<Checked, 4>(c);
    }
    return LengthCodes[5].First + TakeByte<Checked>(c);
}

// Appends length bytes that repeat the output distance bytes back, in the
// widest units that give the same bytes as a copy one byte at a time. Writes
// nothing past out + length.
inline void CopyMatch(BYTE* out, DWORD distance, DWORD length) {
    const BYTE* from = out - distance;
    if (distance == 1) {
        std::memset(out, from[0], length);
        return;
    }
    if (distance == 2 || distance == 3) {
        // Four bytes of the pattern, stored every `distance` bytes: for
        // distance 2 the unit holds the pattern twice, for distance 3 its
        // fourth byte is rewritten by the next store with the same value.
        BYTE unit[4] = {from[0], from[1], from[distance == 2 ? 0 : 2], from[distance == 2 ? 1 : 0]};
        DWORD step = distance == 2 ? 4 : 3;
        while (length >= 4) {
            std::memcpy(out, unit, 4);
            out += step;
            length -= step;
        }
        for (DWORD i = 0; i < length; ++i) {
            out[i] = (out - distance)[i];
        }
        return;
    }
    // Each four-byte unit reads only bytes written before it.
    while (length >= 4) {
        std::memcpy(out, out - distance, 4);
        out += 4;
        length -= 4;
    }
    for (DWORD i = 0; i < length; ++i) {
        out[i] = (out - distance)[i];
    }
}

// Decodes one code. The unchecked form relies on the caller having made sure
// that LongestCode input bytes and LongestMatch output bytes remain. A code
// that fails writes nothing and leaves c.out where the code began.
template <bool Checked> inline CodeResult DecodeCode(BlockCursor& c) {
    if (TakeBit<Checked>(c)) {
        DWORD literal = TakeByte<Checked>(c);
        if (Checked && c.overrun) {
            return CodeEndedEarly;
        }
        if (Checked && c.out == c.outEnd) {
            return CodeOverCapacity;
        }
        *c.out++ = static_cast<BYTE>(literal);
        return CodeDone;
    }
    DWORD distance;
    DWORD length;
    if (TakeBit<Checked>(c)) {
        length = ShortMatchLength;
        if (!TakeBit<Checked>(c)) {
            distance = TakeByte<Checked>(c) + 1;
        } else {
            DWORD high = TakeByte<Checked>(c);
            DWORD low = TakeBits<Checked>(c, WideShortLowBits);
            if (Checked && c.overrun) {
                return CodeEndedEarly;
            }
            if (high == EndMarkerHigh && low == EndMarkerLow) {
                return CodeEnd;
            }
            distance = WideShortFirst + (high << WideShortLowBits) + low;
        }
    } else {
        distance = TakeLongDistance<Checked>(c);
        length = TakeLongLength<Checked>(c);
    }
    if (Checked && c.overrun) {
        return CodeEndedEarly;
    }
    // The distance first: a fault of the block itself is named as such
    // whether or not the match would also pass the capacity.
    if (distance > static_cast<DWORD>(c.out - c.outStart)) {
        return CodeDistanceBeforeStart;
    }
    if (Checked && length > static_cast<DWORD>(c.outEnd - c.out)) {
        return CodeOverCapacity;
    }
    if (length == ShortMatchLength) {
        c.out[0] = c.out[-static_cast<ptrdiff_t>(distance)];
        c.out[1] = c.out[1 - static_cast<ptrdiff_t>(distance)];
    } else {
        CopyMatch(c.out, distance, length);
    }
    c.out += length;
    return CodeDone;
}

// The hot loop: while far from both ends, codes are decoded without any test
// on input or output positions; near either end every read and write is
// checked. Only the distance of each match is always compared with the output
// so far.
CodeResult DecodeBlock(BlockCursor& c) {
    for (;;) {
        while (static_cast<DWORD>(c.inEnd - c.in) >= LongestCode &&
               static_cast<DWORD>(c.outEnd - c.out) >= LongestMatch) {
            CodeResult result = DecodeCode<false>(c);
            if (result != CodeDone) {
                return result;
            }
        }
        CodeResult result = DecodeCode<true>(c);
        if (result != CodeDone) {
            return result;
        }
    }
}

} // namespace

int DecompressBlock(BYTE* destination, DWORD capacity, const BYTE* source, DWORD sourceLength,
                    BlockDecodeResult* result) {
    BlockCursor cursor = {
        source, source + sourceLength, destination, destination, destination + capacity, 0, 0,
        false};
    CodeResult end = DecodeBlock(cursor);
    // A failed code wrote nothing, so the output so far is where it failed.
    DWORD produced = static_cast<DWORD>(cursor.out - destination);
    result->Produced = produced;
    result->Consumed = static_cast<DWORD>(cursor.in - source);
    result->Failure = BlockDecoded;
    result->FailureOffset = 0;
    switch (end) {
    case CodeEnd:
        return 1;
    case CodeOverCapacity:
        result->Failure = BlockOverCapacity;
        break;
    case CodeEndedEarly:
        // Every byte of the block was needed and more were wanted.
        result->Consumed = sourceLength;
        result->Failure = BlockEndedEarly;
        break;
    case CodeDone: // never returned: the loop runs until a code ends or fails
    case CodeDistanceBeforeStart:
        result->Failure = BlockDistanceBeforeStart;
        break;
    }
    result->FailureOffset = produced;
    return 0;
}
