// The update run's refusals of an entry, in words.
#include "updater/update_description.h"

// The phrases follow the quoted path in a verdict line; EntryAccepted, and any value outside the
// cases, gives the empty string.
const char* EntryRefusalText(EntryRefusal reason) {
    switch (reason) {
    case EntryAccepted:
        return "";
    case EntryRooted:
    // Rooted and climbing-out entries share one phrase because both end outside the install
    // folder.
    case EntryClimbsOut:
        return "leaves the install folder";
    case EntryDrive:
        return "names a drive and leaves the install folder";
    case EntryStream:
        return "names an alternate data stream (a ':' inside a name)";
    case EntryEmptyComponent:
        return "has an empty part (nothing before, between or after its backslashes)";
    case EntryDeviceName:
        return "names a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension), "
               "not a file";
    case EntryTrailingDotOrBlank:
        return "has a part that ends in a dot or a blank, which Windows drops, so another file "
               "would be written";
    case EntryBadCharacter:
        return "holds a character that Windows does not allow in a file name "
               "(< > \" | ? * or a control character)";
    case EntryTooLong:
        // The install-side limit keeps room for a temporary file beside the destination, not only
        // for the destination path itself.
        return "is too long: joined to the install folder it leaves no 260-byte path with "
               "room for a temporary file beside it";
    case EntrySourceTooLong:
        // Copy sources are measured against the disc's drive they are read from, with the plain
        // 260-byte limit.
        return "is too long: joined to a disc's drive it does not fit a 260-byte path";
    case EntryDiscNotDigit:
        return "has a disc prefix that is not a digit";
    case EntryNoDiscBefore:
        // A copy entry without its own disc number relies on an earlier entry's disc search for
        // the drive to read from.
        return "has no disc number, and no copy entry before it searches a disc: there is no "
               "drive to copy from";
    }
    return "";
}
