// In fa2.exe the program's code calls the real Win32 API, built with
// FA2_COLLECT_MESSAGE_BOXES: platform/win32.h sends its MessageBoxA calls
// here, so that no box ever appears and the command reports them instead.
#include "tools/fa2/program_boxes.h"

#include "platform/win32.h"

namespace {

std::vector<ProgramBox> Shown;

} // namespace

int CollectMessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT /*type*/) {
    Shown.push_back({caption != nullptr ? caption : "", text != nullptr ? text : ""});
    return IDOK;
}

void StartProgramRun() {
    Shown.clear();
}

const std::vector<ProgramBox>& ShownProgramBoxes() {
    return Shown;
}
