// A package member's FILETIME as text.
#pragma once

#include "platform/win32.h"

#include <string>

// UTC ISO 8601, e.g. 2024-05-01T12:34:56Z; a nonzero fraction of a second is
// written with up to seven digits, trailing zeros dropped (…T12:34:56.5Z).
std::string FormatFileTime(FILETIME time);
