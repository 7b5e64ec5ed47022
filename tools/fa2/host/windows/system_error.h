// The text of a Windows error code, for fa2's messages on Windows.
#pragma once

#include <windows.h>

#include <string>

std::string SystemErrorText(DWORD error);
