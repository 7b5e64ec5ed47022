// The phrases for the updater's refusals of an entry's path.
#include "tools/fa2/program/entry_path.h"

// Each refusal maps to a fixed phrase placed after the quoted path; EntryPathFits yields the empty
// string, and so does any value outside the cases, by falling out of the switch.
std::string EntryPathProblemText(EntryPathProblem problem) {
    switch (problem) {
    case EntryPathFits:
        return "";
    case EntryPathRooted:
    // Rooted and climbing-out paths share one phrase because both end outside the install folder.
    case EntryPathClimbsOut:
        return "leaves the install folder";
    case EntryPathDrive:
        return "names a drive and leaves the install folder";
    case EntryPathStream:
        return "names an alternate data stream (a ':' inside a name)";
    case EntryPathEmptyComponent:
        return "has an empty part (nothing before, between or after its backslashes)";
    case EntryPathDeviceName:
        return "names a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension), "
               "not a file";
    case EntryPathTrailingDotOrBlank:
        return "has a part that ends in a dot or a blank, which Windows drops, so another file "
               "would be written";
    case EntryPathBadCharacter:
        return "holds a character that Windows does not allow in a file name "
               "(< > \" | ? * or a control character)";
    case EntryPathTooLong:
        // The limit is the 260-byte path that results from joining the entry to the install
        // folder.
        return "is too long: joined to the install folder it does not fit a 260-byte path";
    }
    return "";
}
