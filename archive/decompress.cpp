// The FA2 block decoder: LZ77 codes steered by 32-bit control words that are
// interleaved with the data bytes in one forward stream.
#include "archive/decompress.h"

#include "archive/format.h"

#include <bit>
#include <cstddef>
#include <cstdint>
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

// Moves of 4, 8 and 16 bytes through a register: every unit is read whole
// before it is stored, so source and destination may overlap.
inline void Move4(BYTE* to, const BYTE* from) {
    uint32_t unit;
    std::memcpy(&unit, from, sizeof unit);
    std::memcpy(to, &unit, sizeof unit);
}
inline void Move8(BYTE* to, const BYTE* from) {
    uint64_t unit;
    std::memcpy(&unit, from, sizeof unit);
    std::memcpy(to, &unit, sizeof unit);
}
inline void Move16(BYTE* to, const BYTE* from) {
    BYTE unit[16];
    std::memcpy(unit, from, sizeof unit);
    std::memcpy(to, unit, sizeof unit);
}

// Unit of the wide match copies.
constexpr DWORD WideUnit = 8;

// A distance below WideUnit repeats a pattern shorter than a unit, which a
// unit copy would read before it is written. Its first bytes go one at a
// time, up to the smallest whole number of its periods that spans a unit
// (or the whole match); from there on the output repeats at that longer
// distance, so the rest can go in units that read only bytes written before
// them. Moves out, distance and length on to that rest, and returns 1 when
// nothing of the match is left. Both match copies take a short distance
// through here.
inline int RepeatShortPeriod(BYTE*& out, DWORD& distance, DWORD& length) {
    if (distance >= WideUnit) {
        return 0;
    }
    const DWORD period = (WideUnit + distance - 1) / distance * distance;
    const DWORD head = length < period ? length : period;
    const BYTE* from = out - distance;
    for (DWORD i = 0; i < head; ++i) {
        out[i] = from[i];
    }
    if (length == head) {
        return 1;
    }
    out += period;
    length -= period;
    distance = period;
    return 0;
}

// Appends length bytes that repeat the output distance bytes back, the same
// bytes as a copy one at a time, and writes nothing past out + length.
// From a distance of WideUnit on, a unit reads only bytes written before it
// (the last unit is placed to end exactly at out + length and rewrites bytes
// with the values they already have).
inline void CopyMatch(BYTE* out, DWORD distance, DWORD length) {
    if (RepeatShortPeriod(out, distance, length)) {
        return;
    }
    const BYTE* from = out - distance;
    if (length <= 2 * WideUnit) {
        if (length >= WideUnit) {
            Move8(out, from);
            Move8(out + length - WideUnit, from + length - WideUnit);
        } else if (length >= 4) {
            Move4(out, from);
            Move4(out + length - 4, from + length - 4);
        } else {
            out[0] = from[0];
            out[length / 2] = from[length / 2];
            out[length - 1] = from[length - 1];
        }
        return;
    }
    if (distance >= 2 * WideUnit) {
        for (DWORD i = 0; i + 16 < length; i += 16) {
            Move16(out + i, from + i);
        }
        Move16(out + length - 16, from + length - 16);
    } else {
        for (DWORD i = 0; i + WideUnit < length; i += WideUnit) {
            Move8(out + i, from + i);
        }
        Move8(out + length - WideUnit, from + length - WideUnit);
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

// ---- The fast loop ---------------------------------------------------------

// 16 bytes in one register (plain scalar code where the target has no
// vector unit).
typedef BYTE Bytes16 __attribute__((vector_size(16)));
constexpr DWORD BlendUnit = sizeof(Bytes16);

// Stores the first count (0 to 16) bytes of from at to; the other bytes of
// the 16 at to are stored back with the values they hold. All 16 source bytes
// are read before anything is stored.
inline void Blend16(BYTE* to, const BYTE* from, DWORD count) {
    // 16 bytes of 0xFF then 16 zeros: the 16 bytes at 16 - count hold the
    // mask of the first count bytes.
    static constexpr BYTE Masks[2 * BlendUnit] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes16 source;
    Bytes16 target;
    Bytes16 mask;
    std::memcpy(&source, from, BlendUnit);
    std::memcpy(&target, to, BlendUnit);
    std::memcpy(&mask, Masks + BlendUnit - count, BlendUnit);
    target = (source & mask) | (target & ~mask);
    std::memcpy(to, &target, BlendUnit);
}

// A match copy in the fast loop, which may store up to BlendUnit - 1 bytes
// past out + length, each with the value it holds. From a distance of
// BlendUnit on, each unit reads only bytes written before it; a shorter
// distance goes in 8-byte units, after RepeatShortPeriod below WideUnit.
inline void CopyMatchWide(BYTE* out, DWORD distance, DWORD length) {
    if (distance >= BlendUnit) {
        const BYTE* from = out - distance;
        DWORD i = 0;
        for (; i + BlendUnit <= length; i += BlendUnit) {
            Move16(out + i, from + i);
        }
        Blend16(out + i, from + i, length - i);
        return;
    }
    if (RepeatShortPeriod(out, distance, length)) {
        return;
    }
    const BYTE* from = out - distance;
    DWORD i = 0;
    for (; i + WideUnit <= length; i += WideUnit) {
        Move8(out + i, from + i);
    }
    // The last 0 to 7 bytes one at a time.
    for (; i < length; ++i) {
        out[i] = from[i];
    }
}

// What the top bits of a match code say before its data byte: code 0,1,0 and
// 0,1,1 are the short matches, 0,0 and the selecting bits of a distance range
// the long ones. Indexed by the code's first PrefixIndexBits bits.
struct MatchPrefix {
    uint8_t bits;    // control bits before the data byte
    uint8_t lowBits; // distance bits after it
    uint8_t isLong;  // a length code follows
    uint16_t first;  // smallest distance
};
// The length code that follows a long match's distance, indexed by its first
// LengthIndexBits bits.
struct MatchLength {
    uint8_t bits;      // selecting bits
    uint8_t extraBits; // control bits of the extra value
    uint8_t isByte;    // the extra value is a data byte instead
    uint16_t first;
};

constexpr int PrefixIndexBits = 2 + DistanceRangeCount - 1;
constexpr int LengthIndexBits = LengthCodeCount - 1;

// The length table's last entry is the short matches' fixed length.
constexpr uint32_t ShortIndex = 1u << LengthIndexBits;
struct MatchTables {
    MatchPrefix prefix[1 << PrefixIndexBits];
    MatchLength length[ShortIndex + 1];
};

constexpr MatchTables MakeMatchTables() {
    MatchTables t{};
    for (uint32_t index = 0; index < (1u << PrefixIndexBits); ++index) {
        // Bits of the index from the top: index bit PrefixIndexBits - 1 - i
        // is the code's bit i. Bit 0 is the match flag (0).
        auto bit = [index](int i) { return (index >> (PrefixIndexBits - 1 - i)) & 1; };
        MatchPrefix entry{};
        if (bit(1)) {
            const bool wide = bit(2);
            entry = {3, static_cast<uint8_t>(wide ? WideShortLowBits : 0), 0,
                     static_cast<uint16_t>(wide ? WideShortFirst : 1)};
        } else {
            uint32_t range = 0;
            while (range + 1 < DistanceRangeCount && !bit(2 + static_cast<int>(range))) {
                ++range;
            }
            const uint32_t select = range + (range + 1 < DistanceRangeCount ? 1 : 0);
            entry = {static_cast<uint8_t>(2 + select),
                     static_cast<uint8_t>(DistanceRanges[range].LowBits), 1,
                     static_cast<uint16_t>(DistanceRanges[range].First)};
        }
        t.prefix[index] = entry;
    }
    for (uint32_t index = 0; index < (1u << LengthIndexBits); ++index) {
        uint32_t code = 0;
        while (code + 1 < LengthCodeCount && !((index >> (LengthIndexBits - 1 - code)) & 1)) {
            ++code;
        }
        const bool last = code + 1 == LengthCodeCount;
        t.length[index] = {static_cast<uint8_t>(code + (last ? 0 : 1)),
                           static_cast<uint8_t>(last ? 0 : LengthCodes[code].ExtraBits),
                           static_cast<uint8_t>(last ? 1 : 0),
                           static_cast<uint16_t>(LengthCodes[code].First)};
    }
    t.length[ShortIndex] = {0, 0, 0, ShortMatchLength};
    return t;
}
constexpr MatchTables Tables = MakeMatchTables();
// The end marker reads as a wide short match one past the widest distance.
constexpr DWORD EndMarkerDistance = ShortMatchReach + 1;

// The top count (0 to 63) bits of a 64-bit window.
inline DWORD Top(uint64_t window, int count) {
    return static_cast<DWORD>((window >> 1) >> (63 - count));
}

// The fast loop's margins: how far from both ends a step may start. A step
// is a fresh control word if one is due, the run of literals its leading
// one bits flag (read and stored as two 16-byte blends), then, unless the
// run used up the word, one match code (two data bytes and a word at most)
// and its copy (a longest match and a blend's spill).
constexpr DWORD FastInputMargin = ControlWordBytes + 2 * BlendUnit + LongestCode;
constexpr DWORD FastOutputMargin = 2 * BlendUnit + LongestMatch + BlendUnit;
static_assert(2 * BlendUnit >= ControlWordBits, "two blends hold a word's literals");

// The hot loop, run while both ends are at least the margins away, so that
// nothing in it tests a position; only a match's distance is compared with
// the output so far. A step has few branches whose way depends on the data:
// runs of literals and match codes are decoded by counts, two small tables
// and shifts, and copied in 16-byte units.
//
// Control bits not yet taken sit at the top of `word`, zeros below them, so
// the count of its leading one bits is the run of literal flags. A match
// code's selecting bits are looked up in the word; a lookup that reads past
// the bits left (zeros there) can only come out longer than those bits, and
// such a code is taken bit by bit. Otherwise the code's other bits come from
// a 64-bit window of the bits left and the next control word, which, if the
// code reaches it, is read after the distance byte: that is where the block
// holds it, since a word is read when its first bit is wanted. A long
// match's length byte follows that word when the code uses it, since the
// length's selecting bits are the code's last control bits.
CodeResult DecodeFast(BlockCursor& c) {
    const BYTE* in = c.in;
    BYTE* out = c.out;
    DWORD word = c.word;
    int bitsLeft = c.bitsLeft;
    // Kept apart from c: stores to the output may alias its fields.
    const BYTE* const inEnd = c.inEnd;
    BYTE* const outStart = c.outStart;
    BYTE* const outEnd = c.outEnd;
    CodeResult result = CodeDone;
    while (static_cast<DWORD>(inEnd - in) >= FastInputMargin &&
           static_cast<DWORD>(outEnd - out) >= FastOutputMargin) {
        // A fresh control word when the last is used up, without a branch.
        DWORD fresh;
        std::memcpy(&fresh, in, ControlWordBytes);
        const bool empty = bitsLeft == 0;
        word = empty ? fresh : word;
        in += empty ? ControlWordBytes : 0;
        bitsLeft = empty ? static_cast<int>(ControlWordBits) : bitsLeft;

        // A run of literals (perhaps none): one flag bit each, their bytes
        // side by side. (A bit below the word keeps the count defined when
        // all 32 bits are ones.)
        const int run = __builtin_clzll(uint64_t{~word} << ControlWordBits | (1ull << 31));
        Blend16(out, in, run < 16 ? run : 16);
        Blend16(out + BlendUnit, in + BlendUnit, run < 16 ? 0 : run - 16);
        in += run;
        out += run;
        word = static_cast<DWORD>(uint64_t{word} << run);
        bitsLeft -= run;
        if (bitsLeft == 0) {
            continue;
        }

        // A match code (or the end marker). Its selecting bits mostly lie in
        // this word; when they do not (at most PrefixIndexBits - 1 bits were
        // left), the code is taken bit by bit.
        const MatchPrefix& prefix = Tables.prefix[word >> (ControlWordBits - PrefixIndexBits)];
        if (prefix.bits > bitsLeft) {
            c.in = in;
            c.out = out;
            c.word = word;
            c.bitsLeft = bitsLeft;
            result = DecodeCode<false>(c);
            in = c.in;
            out = c.out;
            word = c.word;
            bitsLeft = c.bitsLeft;
            if (result != CodeDone) {
                break;
            }
            continue;
        }
        // The rest of the code's bits from a window of this word's bits left
        // and the next word, which then follows the distance byte.
        DWORD next;
        std::memcpy(&next, in + 1, ControlWordBytes);
        const uint64_t window =
            (uint64_t{word} << ControlWordBits) | (uint64_t{next} << (ControlWordBits - bitsLeft));
        const int lengthAt = prefix.bits + prefix.lowBits;
        const MatchLength& code =
            Tables.length[prefix.isLong ? Top(window << lengthAt, LengthIndexBits) : ShortIndex];
        const int extraAt = lengthAt + code.bits;
        const int bits = extraAt + code.extraBits;
        const bool usesNext = bits > bitsLeft;
        const DWORD distance = prefix.first + (DWORD{in[0]} << prefix.lowBits) +
                               Top(window << prefix.bits, prefix.lowBits);
        const DWORD lengthByte = in[1 + (usesNext ? ControlWordBytes : 0)];
        const DWORD extra = code.isByte ? lengthByte : Top(window << extraAt, code.extraBits);
        const DWORD length = code.first + extra;
        in += 1 + code.isByte + (usesNext ? ControlWordBytes : 0);
        // The bits left: of the next word when the code reached into it,
        // else of this one, with zeros below them.
        bitsLeft += (usesNext ? static_cast<int>(ControlWordBits) : 0) - bits;
        word = static_cast<DWORD>((window << bits) >> ControlWordBits) &
               static_cast<DWORD>(~uint64_t{0} << (ControlWordBits - bitsLeft));
        if (length == ShortMatchLength && distance == EndMarkerDistance) {
            result = CodeEnd;
            break;
        }
        if (distance > static_cast<DWORD>(out - outStart)) {
            // The code is read; it writes nothing.
            result = CodeDistanceBeforeStart;
            break;
        }
        if (distance >= BlendUnit && length <= BlendUnit) {
            Blend16(out, out - distance, length);
        } else {
            CopyMatchWide(out, distance, length);
        }
        out += length;
    }
    c.in = in;
    c.out = out;
    c.word = word;
    c.bitsLeft = bitsLeft;
    return result;
}

// The fast loop while far from both ends, then code by code with every read
// and write checked.
CodeResult DecodeBlock(BlockCursor& c) {
    if (CodeResult result = DecodeFast(c); result != CodeDone) {
        return result;
    }
    for (;;) {
        CodeResult result = DecodeCode<true>(c);
        if (result != CodeDone) {
            return result;
        }
    }
}

// DecompressBlock's account of how a decode ended, with produced and
// consumed the output written and the block bytes read, and sourceLength
// the block's length.
int EndDecode(CodeResult end, DWORD produced, DWORD consumed, DWORD sourceLength,
              BlockDecodeResult* result) {
    result->Produced = produced;
    result->Consumed = consumed;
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
    case CodeDistanceBeforeStart:
        result->Failure = BlockDistanceBeforeStart;
        break;
    case CodeDone:
        // DecodeBlock runs until a code ends the block or fails, so this is
        // the decoder's own fault, not the block's.
        result->Failure = BlockDecoderFault;
        break;
    }
    result->FailureOffset = produced;
    return 0;
}

// The input and output of a streamed decode: the cursor runs over the two
// buffers; the bytes before them have been read and written.
struct StreamState {
    BlockCursor c;
    const BlockStream* stream;
    BlockStreamBuffers* buffers;
    DWORD consumedBefore; // block bytes dropped from the front of Input
    DWORD producedBefore; // output bytes dropped from the front of Output
    DWORD capacity;
    BYTE* written; // Output before this has gone to Write
    bool inputDone;
};

// Moves the unread bytes to the front of Input and reads on to fill it.
void Refill(StreamState& s) {
    BYTE* input = s.buffers->Input;
    const DWORD unread = static_cast<DWORD>(s.c.inEnd - s.c.in);
    s.consumedBefore += static_cast<DWORD>(s.c.in - input);
    std::memmove(input, s.c.in, unread);
    DWORD filled = unread;
    while (filled < StreamInputBytes) {
        const DWORD got =
            s.stream->Read(s.stream->Context, input + filled, StreamInputBytes - filled);
        if (got == 0) {
            s.inputDone = true;
            break;
        }
        filled += got;
    }
    s.c.in = input;
    s.c.inEnd = input + filled;
}

// Where the output may go in Output: its end, or the capacity if that comes
// first.
BYTE* OutputEnd(const StreamState& s) {
    const DWORD room = s.capacity - s.producedBefore;
    return s.buffers->Output + (room < StreamOutputBytes ? room : StreamOutputBytes);
}

void WriteDecoded(StreamState& s) {
    if (s.c.out > s.written) {
        s.stream->Write(s.stream->Context, s.written, static_cast<DWORD>(s.c.out - s.written));
        s.written = s.c.out;
    }
}

// Writes the decoded bytes and keeps the last BlockWindow of them at the
// front of Output, the most any match reaches back: a distance is then
// refused exactly when it reaches before the first byte of the whole output.
void Flush(StreamState& s) {
    WriteDecoded(s);
    BYTE* output = s.buffers->Output;
    const auto decoded = static_cast<DWORD>(s.c.out - output);
    const DWORD kept = decoded < BlockWindow ? decoded : BlockWindow;
    s.producedBefore += decoded - kept;
    std::memmove(output, s.c.out - kept, kept);
    s.c.out = output + kept;
    s.written = s.c.out;
    s.c.outEnd = OutputEnd(s);
}

// Makes room for the next step: input margin bytes unless the block has no
// more, output margin bytes unless the capacity is nearer.
void MakeRoom(StreamState& s, DWORD inputMargin, DWORD outputMargin) {
    if (!s.inputDone && static_cast<DWORD>(s.c.inEnd - s.c.in) < inputMargin) {
        Refill(s);
    }
    const bool capacityInView =
        s.c.outEnd - s.buffers->Output < static_cast<ptrdiff_t>(StreamOutputBytes);
    if (!capacityInView && static_cast<DWORD>(s.c.outEnd - s.c.out) < outputMargin) {
        Flush(s);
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
    return EndDecode(end, static_cast<DWORD>(cursor.out - destination),
                     static_cast<DWORD>(cursor.in - source), sourceLength, result);
}

// The fast loop between refills and flushes; where it stops near an end that
// cannot be moved (the block's last bytes, the capacity), code by code with
// every read and write checked, as DecodeBlock does.
int DecompressBlockStream(DWORD capacity, const BlockStream* stream, BlockStreamBuffers* buffers,
                          BlockDecodeResult* result) {
    StreamState s = {};
    s.stream = stream;
    s.buffers = buffers;
    s.capacity = capacity;
    s.c.in = s.c.inEnd = buffers->Input;
    s.c.out = s.c.outStart = s.written = buffers->Output;
    s.c.outEnd = OutputEnd(s);
    CodeResult end = CodeDone;
    while (end == CodeDone) {
        MakeRoom(s, FastInputMargin, FastOutputMargin);
        end = DecodeFast(s.c);
        if (end == CodeDone) {
            MakeRoom(s, LongestCode, LongestMatch);
            end = DecodeCode<true>(s.c);
        }
    }
    WriteDecoded(s);
    const DWORD consumed = s.consumedBefore + static_cast<DWORD>(s.c.in - buffers->Input);
    const DWORD length = s.consumedBefore + static_cast<DWORD>(s.c.inEnd - buffers->Input);
    return EndDecode(end, s.producedBefore + static_cast<DWORD>(s.c.out - buffers->Output),
                     consumed, length, result);
}
