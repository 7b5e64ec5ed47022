// Message boxes: the surroundings answer them.
#include "platform/posix/host.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return posix::CurrentSurroundings().AnswerMessageBox(
        owner, text == nullptr ? "" : text, caption == nullptr ? "Error" : caption, type);
}
