// The update run: the wizard's step that writes the package's members and
// copies the disc items into the install folder.
#pragma once

#include "updater/update_entries.h"

// Runs the update from the confirmation page. The dialog then shows the
// shortage page or the completed page, or has been ended with -1.
void RunUpdate(HWND dialog);
