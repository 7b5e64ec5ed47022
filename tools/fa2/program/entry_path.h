// How fa2 names the reason that the updater refuses an entry's path
// (CheckEntryPath), for lint's findings and plan's lines.
#pragma once

#include "updater/update_description.h"

#include <string>

// The problem as a phrase that follows the quoted path, such as "leaves the
// install folder" or "names a device (CON, ...), not a file". Empty for
// EntryPathFits.
std::string EntryPathProblemText(EntryPathProblem problem);
