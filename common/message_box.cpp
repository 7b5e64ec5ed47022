// Every message box of the program passes here.
#include "common/message_box.h"

MessageBoxReceiver BoxReceiver = nullptr;

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    if (BoxReceiver != nullptr) {
        return BoxReceiver(owner, text, caption, style);
    }
    return MessageBoxA(owner, text, caption, style);
}
