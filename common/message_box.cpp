// Every message box of the program passes here.
#include "common/message_box.h"

#include "common/screen_text.h"

// While set, no box reaches the screen, and ShowMessageBox returns whatever the receiver answers.
MessageBoxReceiver BoxReceiver = nullptr;

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    if (BoxReceiver != nullptr) {
        return BoxReceiver(owner, text, caption, style);
    }
    // Text and caption are converted from code page 932 separately before the wide call.
    ScreenText shownText;
    ScreenText shownCaption;
    ToScreenText(text, shownText);
    ToScreenText(caption, shownCaption);
    return MessageBoxW(owner, shownText, shownCaption, style);
}
