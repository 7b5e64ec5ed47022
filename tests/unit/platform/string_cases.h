// Cases for lstrcmpiA in code page 932: two texts and the sign of their
// comparison as the platform gives it (the reverse comparison gives the
// opposite sign). Kept as plain data so that the same table can be run
// against another implementation of the call.
//
// Shift-JIS bytes are written out where the trail byte is what a case is
// about: 0x82 0x60 is a full-width A and 0x82 0x81 a full-width a (likewise
// Greek from 0x83 0x9F / 0x83 0xBF and Cyrillic from 0x84 0x40 / 0x84 0x70,
// whose small letters skip 0x84 0x7F); 0x95 0x5C (表) has a backslash as
// trail byte; 0x83 0x41 (ア) and 0x83 0x61 (ヂ) differ only in a trail byte
// that is a letter in single-byte text.
#pragma once

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    int sign; // of lstrcmpiA(a, b): -1, 0 or 1
};

inline const CompareCase CompareCases[] = {
    {"Equal", "setup.ini", "setup.ini", 0},
    {"CaseDiffers", "SETUP.INI", "setup.ini", 0},
    {"CaseDiffersUpdateIni", "UPDATE.INI", "update.ini", 0},
    {"MixedCase", "Update.Ini", "UPDATE.INI", 0},
    {"MixedCaseWithDigits", "Update01.Dat", "uPDATE01.dAT", 0},
    {"BothEmpty", "", "", 0},
    {"TextAndEmpty", "a", "", 1},
    {"EmptyAndText", "", "a", -1},
    {"Less", "abc", "abd", -1},
    {"GreaterWhateverTheCase", "ABD", "abc", 1},
    {"GreaterLetterCaseAside", "b", "A", 1},
    {"LongerIsGreater", "abc", "ab", 1},
    {"PrefixIsLess", "abc", "abcd", -1},
    {"DigitsCompareAsText", "file10", "file9", -1},
    {"SymbolBeforeLetter", "a_b", "aab", -1},
    {"UnderscoreBeforeLetter", "_", "a", -1},
    {"SymbolBeforeDigit", "a~b", "a0b", -1},
    {"DigitBeforeLetter", "a9", "aa", -1},
    {"LettersByAlphabetNotCode", "Z", "a", 1},
    {"PathSeparators", "C:\\GAME\\A.DAT", "c:\\game\\a.dat", 0},
    {"DoubleByteEqual", "ゲーム", "ゲーム", 0},
    {"DoubleBytePairsEqual", "\x83\x41\x83\x42", "\x83\x41\x83\x42", 0},
    {"DoubleBytePrefixIsLess", "ゲーム", "ゲーム表", -1},
    {"AsciiBeforeDoubleByte", "a", "ア", -1},
    {"DoubleByteAfterAsciiLetter", "\x83\x41", "A", 1},
    {"BackslashTrailByteEqual", "\x95\x5c", "\x95\x5c", 0},
    // Trail bytes are never folded.
    {"TrailByteLetterCase", "\x83\x41", "\x83\x61", -1},
    {"TrailByteAfterFoldedLetter", "x\x83\x41", "X\x83\x41", 0},
    // Full-width Latin, Greek and Cyrillic letters fold like ASCII ones.
    {"FullWidthLetterCase", "\x82\x60", "\x82\x81", 0},
    {"FullWidthZCase", "\x82\x79", "\x82\x9a", 0},
    {"FullWidthWordCase", "ＺＩＰ", "ｚｉｐ", 0},
    {"FullWidthLettersByAlphabet", "Ａ", "ｂ", -1},
    {"FullWidthAfterAsciiLetter", "\x82\x60", "a", 1},
    {"GreekCase", "\x83\x9f", "\x83\xbf", 0},
    {"GreekLastCase", "Ω", "ω", 0},
    {"CyrillicCase", "\x84\x40", "\x84\x70", 0},
    {"CyrillicCaseAfterGap", "\x84\x4f", "\x84\x80", 0},
    {"CyrillicLastCase", "\x84\x60", "\x84\x91", 0},
};
