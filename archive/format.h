// Facts of the FA2 package and block format, in one place: every reader and
// writer of packages (the decoder, the encoder, the package writer, fa2) takes
// its numbers from here. docs/format.md describes the same format in words.
#pragma once

#include <cstdint>

// ---- Package layout ------------------------------------------------------

// Every member's stored bytes begin on a multiple of this; zero bytes fill
// the gap after a member's StoredSize bytes.
inline constexpr uint32_t MemberAlignment = 16;

// A stored size raised to the next multiple of MemberAlignment: the step
// from one member's data to the next. In 64 bits, so that no 32-bit size
// wraps around.
constexpr uint64_t AlignedMemberSize(uint64_t storedSize) {
    return (storedSize + (MemberAlignment - 1)) & ~uint64_t{MemberAlignment - 1};
}

static_assert((MemberAlignment & (MemberAlignment - 1)) == 0, "alignment is a power of two");

// ---- Block stream --------------------------------------------------------

// Control words: 32 bits, little-endian, taken from the most significant bit.
inline constexpr uint32_t ControlWordBytes = 4;
inline constexpr uint32_t ControlWordBits = 32;

// Every match reaches back at most this far (a long match's widest range).
inline constexpr uint32_t BlockWindow = 8192;

// Short matches copy two bytes. Code 0,1,0,B: distance B + 1. Code
// 0,1,1,B,x2x1x0: distance WideShortFirst + 8 B + x, except that B = 0xFF
// with x = 7 is the end marker, so the widest short distance is 2303.
inline constexpr uint32_t ShortMatchLength = 2;
inline constexpr uint32_t NearShortReach = 256;
inline constexpr uint32_t WideShortFirst = NearShortReach + 1;
inline constexpr uint32_t WideShortLowBits = 3;
inline constexpr uint32_t EndMarkerHigh = 0xFF;
inline constexpr uint32_t EndMarkerLow = (1u << WideShortLowBits) - 1;
inline constexpr uint32_t ShortMatchReach =
    WideShortFirst + (EndMarkerHigh << WideShortLowBits) + EndMarkerLow - 1;
static_assert(ShortMatchReach == 2303);

// Long match distances, code 0,0 then a distance code: range i is selected by
// i zero bits and a 1, the last range by its zero bits alone; then a data
// byte B with the high 8 bits of the offset within the range and LowBits
// more bits: distance = First + (B << LowBits) + x.
struct DistanceRange {
    uint32_t First;
    uint32_t LowBits;
};
inline constexpr DistanceRange DistanceRanges[] = {
    {1, 1}, {513, 1}, {1025, 2}, {2049, 3}, {4097, 4}};
inline constexpr uint32_t DistanceRangeCount = 5;

// One past the largest distance of the range.
constexpr uint32_t DistanceRangeEnd(const DistanceRange& range) {
    return range.First + (256u << range.LowBits);
}

// Long match lengths, read after the distance code: code i is selected by i
// zero bits and a 1, the last by its zero bits alone; then ExtraBits bits,
// or for the last code a data byte: length = First + extra.
struct LengthCode {
    uint32_t First;
    uint32_t ExtraBits;
};
inline constexpr LengthCode LengthCodes[] = {{3, 0}, {4, 0}, {5, 1}, {7, 2}, {11, 4}, {27, 8}};
inline constexpr uint32_t LengthCodeCount = 6;

constexpr uint32_t LengthCodeEnd(const LengthCode& code) {
    return code.First + (1u << code.ExtraBits);
}

inline constexpr uint32_t ShortestLongMatch = LengthCodes[0].First;
inline constexpr uint32_t LongestMatch = LengthCodeEnd(LengthCodes[LengthCodeCount - 1]) - 1;
static_assert(LongestMatch == 282);

// The tables cover their ranges without gaps or overlap, and the widest
// distance range ends at the window.
constexpr bool TablesAreContiguous() {
    if (DistanceRanges[0].First != 1 || LengthCodes[0].First != ShortMatchLength + 1) {
        return false;
    }
    for (uint32_t i = 1; i < DistanceRangeCount; ++i) {
        if (DistanceRangeEnd(DistanceRanges[i - 1]) != DistanceRanges[i].First) {
            return false;
        }
    }
    for (uint32_t i = 1; i < LengthCodeCount; ++i) {
        if (LengthCodeEnd(LengthCodes[i - 1]) != LengthCodes[i].First) {
            return false;
        }
    }
    return DistanceRangeEnd(DistanceRanges[DistanceRangeCount - 1]) - 1 == BlockWindow;
}
static_assert(sizeof DistanceRanges / sizeof DistanceRanges[0] == DistanceRangeCount);
static_assert(sizeof LengthCodes / sizeof LengthCodes[0] == LengthCodeCount);
static_assert(TablesAreContiguous());
// The last length code's extra value is a whole data byte.
static_assert(LengthCodes[LengthCodeCount - 1].ExtraBits == 8);

// ---- Largest expansion ---------------------------------------------------

// The code that yields most per stored byte is a longest match with a
// distance from the first range: bits 0,0 (long match), 1 (first range), the
// distance byte, 1 low bit, 0,0,0,0,0 (length byte follows), the length byte.
// That is 9 control bits and 2 data bytes for 282 bytes. Control bits cost
// 4 bytes per 32, so at least 1/8 byte each, and every code yields less per
// eighth of a byte than this one (a literal 1 byte for 9 eighths, a short
// match 2 for 11, a 26-byte match 26 for 21, ...). So L stored bytes, however
// they are used, decode to at most 282 x 8 L / 25 = 90.24 L bytes. The
// mandatory first literal, the end marker and the first control word make
// every real block decode to less; a long run of repeats comes close.
inline constexpr uint32_t MostMatchControlBits = 9;
inline constexpr uint32_t MostMatchDataBytes = 2;
inline constexpr uint64_t MostMatchCostEighths = 8 * MostMatchDataBytes + MostMatchControlBits;
static_assert(MostMatchCostEighths == 25);

// The most bytes a block of storedLength bytes (trailing bytes included) can
// decode to.
constexpr uint64_t MostDecodedBytes(uint64_t storedLength) {
    return storedLength * 8 * LongestMatch / MostMatchCostEighths;
}
