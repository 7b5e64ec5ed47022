// Start-up and preflight: the body of WinMain.
#pragma once

#include "common/services.h"

constexpr int WizardTemplateId = 101;
constexpr int DialogClassAtom = 0x8002;

// Everything WinMain does: preflight, the wizard, the release of the package.
// Returns the exit code: 1 after a completed update, 0 otherwise.
int RunStartup(HINSTANCE instance);
