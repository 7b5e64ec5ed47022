// Message boxes: the surroundings answer them, given the texts in code page
// 932.
#include "platform/posix/host.h"
#include "platform/posix/layer.h"

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (layer::InjectedFailure("MessageBoxW")) {
        return 0;
    }
    const std::string shownText = layer::Cp932FromWide(text);
    const std::string shownCaption = caption == nullptr ? "Error" : layer::Cp932FromWide(caption);
    return posix::CurrentSurroundings().AnswerMessageBox(owner, shownText.c_str(),
                                                         shownCaption.c_str(), type);
}
