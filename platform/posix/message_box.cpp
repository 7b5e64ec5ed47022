// Message boxes: the surroundings answer them.
#include "platform/posix/host.h"
#include "platform/posix/layer.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (layer::InjectedFailure("MessageBoxA")) {
        return 0;
    }
    return posix::CurrentSurroundings().AnswerMessageBox(
        owner, text == nullptr ? "" : text, caption == nullptr ? "Error" : caption, type);
}
