/*
 * Computes the reflected CRC-32 with a table built at compile time, and checks a package against a
 * recorded CRC. Crc32Continue carries a CRC across pieces of data. CheckIntegrityRecord computes
 * the package's CRC only when the record's size is right, while CheckIntegrityCrc takes a CRC the
 * caller already has; both judge the size first in the same way.
 */
#include "archive/crc32.h"

namespace {

constexpr DWORD Crc32Polynomial = 0xEDB88320; // 0x04C11DB7, bits reversed

struct Crc32Table {
    DWORD Entries[256];
};

// One entry per byte value: the remainder of that byte shifted through the
// polynomial eight times.
constexpr Crc32Table MakeCrc32Table() {
    Crc32Table table{};
    for (DWORD value = 0; value < 256; ++value) {
        DWORD remainder = value;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = (remainder & 1) != 0 ? (remainder >> 1) ^ Crc32Polynomial : remainder >> 1;
        }
        table.Entries[value] = remainder;
    }
    return table;
}

constexpr Crc32Table CrcTable = MakeCrc32Table();

} // namespace

DWORD Crc32Continue(DWORD crc, const BYTE* data, DWORD length) {
    // Inverting on entry and exit makes Crc32Continue(Crc32(a), b) equal the CRC of a followed by
    // b, and a start of 0 gives the usual all-ones initial state.
    DWORD state = ~crc;
    for (DWORD i = 0; i < length; ++i) {
        // The state's low byte, mixed with the next data byte, picks the entry that replaces the
        // eight bits shifted out.
        state = CrcTable.Entries[(state ^ data[i]) & 0xFF] ^ (state >> 8);
    }
    return ~state;
}

DWORD Crc32(const BYTE* data, DWORD length) {
    return Crc32Continue(0, data, length);
}

DWORD RecordedCrc32(const BYTE* record) {
    // The stored CRC is little-endian: bytes 78 56 34 12 read as 0x12345678.
    return DWORD{record[0]} | DWORD{record[1]} << 8 | DWORD{record[2]} << 16 |
           DWORD{record[3]} << 24;
}

// The record's size alone decides, or the CRC-32 (computed only when asked).
static IntegrityCheck CheckRecordSize(const BYTE* record, DWORD recordLength) {
    // A null or empty record counts as absent, not as the wrong size.
    if (record == nullptr || recordLength == 0) {
        return IntegrityAbsent;
    }
    return recordLength == IntegrityRecordSize ? IntegrityMatches : IntegrityWrongSize;
}

IntegrityCheck CheckIntegrityRecord(const BYTE* record, DWORD recordLength, const BYTE* package,
                                    DWORD packageLength) {
    IntegrityCheck check = CheckRecordSize(record, recordLength);
    return check == IntegrityMatches
               ? CheckIntegrityCrc(record, recordLength, Crc32(package, packageLength))
               : check;
}

IntegrityCheck CheckIntegrityCrc(const BYTE* record, DWORD recordLength, DWORD packageCrc) {
    IntegrityCheck check = CheckRecordSize(record, recordLength);
    if (check != IntegrityMatches) {
        return check;
    }
    return packageCrc == RecordedCrc32(record) ? IntegrityMatches : IntegrityMismatch;
}
