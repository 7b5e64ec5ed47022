// Cases for GetPrivateProfileStringA: a file's text, the call's arguments
// and what the platform's reader gives back. Kept as plain data so that the
// same table can be run against another implementation of the reader.
#pragma once

#include "platform/win32.h"

struct ProfileCase {
    const char* name;
    const char* file; // contents of the profile file; null: no file at all
    const char* section;
    const char* key; // null: list the section's keys
    const char* defaultValue;
    DWORD size;
    // The bytes stored, up to the count and the NUL after it; a list of keys
    // is the names, each with its NUL, and one more NUL.
    const char* expected;
    DWORD expectedCount;
};

// Values of 300 and 259 letters, for cutting at a 260-byte buffer.
#define LONG_50 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
#define LONG_259 LONG_50 LONG_50 LONG_50 LONG_50 LONG_50 "xxxxxxxxx"
#define LONG_300 LONG_50 LONG_50 LONG_50 LONG_50 LONG_50 LONG_50

inline const ProfileCase ProfileCases[] = {
    {"PlainValueCrLf", "[SETUP]\r\nGameDir=Game\r\n", "SETUP", "GameDir", "", 260, "Game", 4},
    {"PlainValueLf", "[SETUP]\nGameDir=Game\n", "SETUP", "GameDir", "", 260, "Game", 4},
    {"NoFinalLineEnd", "[SETUP]\nGameDir=Game", "SETUP", "GameDir", "", 260, "Game", 4},
    {"SectionAndKeyIgnoreCase", "[Setup]\nGAMEDIR=x\n", "sETUP", "gamedir", "", 260, "x", 1},
    {"BlanksAroundKeyAndValue", "[S]\n \t Key \t=  \t va lue \t \r\n", "S", "Key", "", 260,
     "va lue", 6},
    {"BlanksAroundSectionLine", "  [S]  \r\nK=1\r\n", "S", "K", "", 260, "1", 1},
    {"BlanksInsideSectionBrackets", "[ S\t]\r\nK=v\r\n", "S", "K", "", 260, "v", 1},
    {"BlanksAroundArguments", "[S]\nK=1\n", " S ", " K\t", "", 260, "1", 1},
    {"DoubleQuotesRemoved", "[S]\nK=\"a b\"\n", "S", "K", "", 260, "a b", 3},
    {"SingleQuotesRemoved", "[S]\nK='a b'\n", "S", "K", "", 260, "a b", 3},
    {"BlanksInsideQuotesKept", "[S]\nK=\" a \"\n", "S", "K", "", 260, " a ", 3},
    {"OnlyOnePairRemoved", "[S]\nK=\"\"x\"\"\n", "S", "K", "", 260, "\"x\"", 3},
    {"MismatchedQuotesKept", "[S]\nK=\"abc'\n", "S", "K", "", 260, "\"abc'", 5},
    {"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "", 260, "\"", 1},
    {"EmptyQuotesGiveEmpty", "[S]\nK=\"\"\n", "S", "K", "", 260, "", 0},
    {"EqualsInsideValue", "[S]\nK=a=b\n", "S", "K", "", 260, "a=b", 3},
    {"CommentLineIgnored", "[S]\n;K=1\nK=2\n", "S", "K", "", 260, "2", 1},
    {"IndentedCommentIgnored", "[S]\n  ;K=1\n", "S", "K", "d", 260, "d", 1},
    {"FirstOfRepeatedKeys", "[S]\nK=1\nK=2\n", "S", "K", "", 260, "1", 1},
    {"OnlyFirstSectionOfName", "[S]\nA=1\n[T]\n[s]\nK=2\n", "S", "K", "", 260, "", 0},
    {"KeyOfOtherSectionNotFound", "[T]\nK=1\n[S]\nA=2\n", "S", "K", "", 260, "", 0},
    {"KeyBeforeAnySection", "K=1\n[S]\n", "S", "K", "", 260, "", 0},
    {"MissingKeyGivesDefault", "[S]\nA=1\n", "S", "K", "def", 260, "def", 3},
    {"DefaultLosesTrailingSpaces", "[S]\n", "S", "K", " d  ", 260, " d", 2},
    {"QuotedDefaultUnquoted", "[S]\n", "S", "K", "'d'", 260, "d", 1},
    {"MissingSectionGivesDefault", "[T]\nK=1\n", "S", "K", "d", 260, "d", 1},
    {"MissingFileGivesDefault", nullptr, "S", "K", "d", 260, "d", 1},
    {"EmptyValueWithEmptyDefault", "[S]\nK=\n", "S", "K", "", 260, "", 0},
    {"EmptyValueIsNotReplacedByDefault", "[S]\nK=  \n", "S", "K", "d", 260, "", 0},
    {"KeyWithoutEqualsGivesDefault", "[S]\nK\n", "S", "K", "d", 260, "d", 1},
    {"ValueCutToSizeMinusOne", "[S]\nK=abcdef\n", "S", "K", "", 4, "abc", 3},
    {"ValueThatJustFits", "[S]\nK=abc\n", "S", "K", "", 4, "abc", 3},
    {"QuotedValueCut", "[S]\nK=\"abcdef\"\n", "S", "K", "", 4, "abc", 3},
    {"DefaultCut", "[S]\n", "S", "K", "abcdef", 3, "ab", 2},
    {"SizeOneGivesEmpty", "[S]\nK=abc\n", "S", "K", "", 1, "", 0},
    {"CutKeepsDoubleByteWhole", "[S]\nK=aアイ\n", "S", "K", "", 3, "a", 2},
    {"ShiftJisValuePassesThrough", "[S]\nK=ゲーム表ソ\n", "S", "K", "", 260, "ゲーム表ソ", 10},
    {"ShiftJisSectionAndKey", "[設定]\nキー=値\n", "設定", "キー", "", 260, "値", 2},
    {"TabsAroundKeyAndValue", "[S]\r\n\tKey\t=\tvalue\t\r\n", "S", "Key", "", 260, "value", 5},
    {"OpeningQuoteAloneKept", "[S]\r\nKey=\"open\r\n", "S", "Key", "", 260, "\"open", 5},
    {"InnerQuotesKept", "[S]\r\nKey=a\"b\"c\r\n", "S", "Key", "", 260, "a\"b\"c", 5},
    {"SemicolonInsideValueKept", "[S]\r\nKey=value ; more\r\n", "S", "Key", "", 260, "value ; more",
     12},
    {"LongValueCutToBuffer", "[S]\r\nKey=" LONG_300 "\r\n", "S", "Key", "", 260, LONG_259, 259},
    {"BackslashTrailByteKept", "[S]\r\nKey=C:\\表\r\n", "S", "Key", "", 260, "C:\\表", 5},
    {"TrailByteBracketIsNoSectionEnd", "[S]\n[ゾ\nK=1\n", "S", "K", "", 260, "1", 1},
    {"SectionNameWithTrailByteBracket", "[ゾ]\nK=1\n", "ゾ", "K", "", 260, "1", 1},
    // Listing the keys of a section (a null key): the names of its lines
    // with '=' (blanks trimmed, quotes kept), in file order, repeated ones
    // too; the section argument is matched as given, blanks and all. When
    // the list is empty or starts with an empty name, the default instead
    // (quotes removed, trailing blanks kept). Cut: names are copied while
    // two bytes are left after them, the last one cut, and the count is
    // size - 2 (also when the last name just fits).
    {"ListKeys", "[S]\r\nA=1\r\nBb=2\r\n", "S", nullptr, "", 260, "A\0Bb\0", 5},
    {"ListKeysAsWritten", "[S]\n  KeyOne \t= 1\nkeytwo=\n\tK3\t=3\n", "S", nullptr, "", 260,
     "KeyOne\0keytwo\0K3\0", 17},
    {"ListNamesKeepBlanksAndQuotes", "[S]\nA B=1\n\"A\"=2\n", "S", nullptr, "", 260, "A B\0\"A\"\0",
     8},
    {"ListSectionIgnoresCase", "[ Setup ]\nA=1\n", "sETUP", nullptr, "", 260, "A\0", 2},
    {"ListSectionArgumentNotTrimmed", "[S]\nA=1\n", " S ", nullptr, "d", 260, "d", 1},
    {"ListSkipsCommentsAndOtherLines", "[S]\n;C=1\nA=1\n  ;D=2\nE\n[x\nB=2\n", "S", nullptr, "",
     260, "A\0B\0", 4},
    {"ListRepeatedKey", "[S]\nA=1\nB=2\na=3\n", "S", nullptr, "", 260, "A\0B\0a\0", 6},
    {"ListEmptyNameInside", "[S]\nA=2\n=1\nB=3\n", "S", nullptr, "", 260, "A\0\0B\0", 5},
    {"ListEmptyNameFirstGivesDefault", "[S]\n  =1\nA=2\n", "S", nullptr, "d", 260, "d", 1},
    {"ListFirstSectionOfName", "[S]\nA=1\n[T]\nB=1\n[s]\nC=1\n", "S", nullptr, "", 260, "A\0", 2},
    {"ListKeysBeforeAnySection", "K=1\n[S]\nA=1\n", "S", nullptr, "", 260, "A\0", 2},
    {"ListEmptySectionGivesDefault", "[S]\n[T]\nA=1\n", "S", nullptr, "d", 260, "d", 1},
    {"ListMissingSectionGivesDefault", "[T]\nA=1\n", "S", nullptr, "d", 260, "d", 1},
    {"ListMissingFileGivesDefault", nullptr, "S", nullptr, "d", 260, "d", 1},
    {"ListDefaultKeepsTrailingBlanks", "[T]\n", "S", nullptr, " d  ", 260, " d  ", 4},
    {"ListDefaultUnquoted", "[T]\n", "S", nullptr, "'d'", 260, "d", 1},
    {"ListDefaultCut", "[T]\n", "S", nullptr, "abcdef", 4, "abc", 3},
    {"ListShiftJisKeys", "[S]\nキー=1\n表=2\n", "S", nullptr, "", 260, "キー\0表\0", 8},
    {"ListCutInsideAName", "[S]\nABC=1\nDEF=2\n", "S", nullptr, "", 7, "ABC\0D\0", 5},
    {"ListCutAtTheLastByte", "[S]\nABC=1\nDEF=2\n", "S", nullptr, "", 8, "ABC\0DE\0", 6},
    {"ListThatJustFitsCountsAsCut", "[S]\nABC=1\nDEF=2\n", "S", nullptr, "", 9, "ABC\0DEF\0", 7},
    {"ListRoomForTheFirstNameOnly", "[S]\nABC=1\nDEF=2\n", "S", nullptr, "", 6, "ABC\0", 4},
    {"ListFirstNameCut", "[S]\nABC=1\n", "S", nullptr, "", 3, "A\0", 1},
    {"ListNoRoomGivesDefault", "[S]\nABC=1\n", "S", nullptr, "", 2, "", 0},
};
