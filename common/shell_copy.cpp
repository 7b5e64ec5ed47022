// Copying files and folders with the shell.
#include "common/services.h"

int ShellCopy(HWND owner, const char* sourceList, const char* destinationList, int quietErrors) {
    // Zero-initialised, so every field not set below stays cleared.
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = owner;
    operation.wFunc = FO_COPY;
    operation.pFrom = sourceList;
    operation.pTo = destinationList;
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
    if (quietErrors) {
        operation.fFlags |= FOF_NOERRORUI;
    }

    int result = SHFileOperationA(&operation);
    // Checked before the result, so a copy the user cancels reports ShellCopyAborted even when
    // SHFileOperationA also returns nonzero.
    if (operation.fAnyOperationsAborted) {
        return ShellCopyAborted;
    }
    if (result != 0) {
        return ShellCopyFailed;
    }
    // Only the destination list's first entry is reset to plain attributes.
    SetFileAttributesA(destinationList, FILE_ATTRIBUTE_NORMAL);
    return ShellCopyDone;
}
