// The message boxes that the updater's own code shows while fa2 runs it
// (setup-check, plan, lint): collected instead of shown, for the command to
// report. On POSIX the layer's surroundings answer them
// (program_boxes_posix.cpp); in fa2.exe platform/win32.h routes the program
// code's MessageBoxA to the collector (program_boxes_windows.cpp).
#pragma once

#include <string>
#include <vector>

struct ProgramBox {
    std::string caption; // code page 932
    std::string text;    // code page 932
};

// Starts a fresh run of program code: no box shown yet (and on POSIX no
// file open, no drive mapped). From now on boxes are answered OK and collected.
void StartProgramRun();
// The boxes shown since StartProgramRun, in order.
const std::vector<ProgramBox>& ShownProgramBoxes();
