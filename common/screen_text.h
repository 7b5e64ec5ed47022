// The program's texts on their way to the screen. Every text is code page
// 932 bytes; where it reaches a window or a box (ShowMessageBox and the
// wizard's texts, services.h) it becomes UTF-16, converted from code page 932
// explicitly, and goes through the wide call, so that it reads the same
// whatever the system's ANSI code page.
#pragma once

#include "common/records.h"

// A shown text as UTF-16. A code page 932 text from one of the program's
// buffers (at most TextBufferSize - 1 bytes) never needs more units than
// bytes.
typedef WCHAR ScreenText[TextBufferSize];

// Converts text (code page 932, NUL-terminated) into shown, NUL-terminated;
// a text that does not fit is shown empty.
void ToScreenText(const char* text, ScreenText shown);
