// The surroundings of a plain process, and the switch to others.
#include "platform/cp932.h"
#include "platform/posix/host.h"
#include "platform/posix/layer.h"

#include <cstdio>

namespace posix {

namespace {
// A Surroundings with only the base behaviour, used whenever no other surroundings are set.
Surroundings PlainProcess;
Surroundings* Current = &PlainProcess;
} // namespace

int Surroundings::AnswerMessageBox(HWND /*owner*/, const char* text, const char* caption,
                                   UINT /*style*/) {
    std::fprintf(stderr, "%s: %s\n", cp932::ToUtf8Lossy(caption).c_str(),
                 cp932::ToUtf8Lossy(text).c_str());
    return IDOK;
}

void SetSurroundings(Surroundings* surroundings) {
    // Null falls back to the plain process, so CurrentSurroundings always has an object to return.
    Current = surroundings != nullptr ? surroundings : &PlainProcess;
}

Surroundings& CurrentSurroundings() {
    return *Current;
}

void ResetProcess() {
    layer::CloseAllFiles();
    layer::FreeAllGlobalBlocks();
    layer::ResetTempFileNames();
    layer::UnmapAllDrives();
    // Cleared after the other resets, so none of them leaves a last error behind.
    SetLastError(ERROR_SUCCESS);
}

} // namespace posix
