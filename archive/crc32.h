// CRC-32 with the polynomial of zlib and PNG (reflected 0xEDB88320, initial
// and final value 0xFFFFFFFF): the integrity record of the package resource.
#pragma once

#include "platform/win32.h"

// The CRC-32 of length bytes at data. Crc32Continue carries on from the
// result of an earlier call over the bytes before them; Crc32Continue(0, ...)
// is Crc32(...).
DWORD Crc32(const BYTE* data, DWORD length);
DWORD Crc32Continue(DWORD crc, const BYTE* data, DWORD length);

// "UPDATE" 103: the integrity record, the package's CRC-32 as 4 bytes
// little-endian, in the same language as the package.
constexpr int IntegrityResourceId = 103;
constexpr DWORD IntegrityRecordSize = 4;

// What start-up makes of the integrity record: without one (no record, or an
// empty one) the package runs unchecked; a record of another size, or one
// that is not the package's CRC-32, is damage.
enum IntegrityCheck { IntegrityAbsent, IntegrityMatches, IntegrityWrongSize, IntegrityMismatch };
IntegrityCheck CheckIntegrityRecord(const BYTE* record, DWORD recordLength, const BYTE* package,
                                    DWORD packageLength);
// The same judgement given the package's CRC-32 instead of its bytes.
IntegrityCheck CheckIntegrityCrc(const BYTE* record, DWORD recordLength, DWORD packageCrc);
// The CRC-32 that a record of IntegrityRecordSize bytes holds.
DWORD RecordedCrc32(const BYTE* record);
