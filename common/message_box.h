// The one way the program's message boxes reach the screen.
#pragma once

#include "platform/win32.h"

// A receiver of the program's message boxes in place of the screen: fa2
// sets one to collect what the program's code would show. Its result is the
// box's answer.
typedef int (*MessageBoxReceiver)(HWND owner, const char* text, const char* caption, UINT style);
// Null (as at program start): boxes go to the platform.
extern MessageBoxReceiver BoxReceiver;

// A modal message box of the program; returns the button pressed. Text and
// caption are code page 932 and are shown as such (MessageBoxW).
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style);
