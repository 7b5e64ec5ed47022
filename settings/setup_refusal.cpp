// LoadSetupDescription's refusals, in words.
#include "settings/setup_description.h"

// Each named refusal maps to a fixed phrase. SetupAccepted maps to "", so an empty result means
// nothing was refused.
const char* SetupRefusalText(SetupRefusal reason) {
    switch (reason) {
    case SetupAccepted:
        return "";
    case SetupKeyMissing:
        return "the key is missing or empty";
    case SetupListEmpty:
        return "the list gives no name";
    case SetupCountOver:
        return "the count is above its limit (3 install methods, 10 shortcuts)";
    case SetupFieldsMissing:
        return "the value gives fewer than two fields";
    }
    // Reached only for a value that is none of the named members, for example a cast integer,
    // which also gives "".
    return "";
}
