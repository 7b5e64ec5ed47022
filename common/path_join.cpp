// Joining a name to a path, in the form the shell copy also takes.
#include "common/services.h"

// True when the last character of path (stepping over double-byte pairs, so
// a trail byte 0x5C is not taken for a backslash) is a separator.
static int EndsInSeparator(const char* path) {
    const char* end = path + lstrlenA(path);
    if (end == path) {
        return 0;
    }
    const char* last = CharPrevA(path, end);
    return *last == '\\' || *last == '/';
}

static int NeedsSeparator(const char* path) {
    return path[0] != '\0' && !EndsInSeparator(path) ? 1 : 0;
}

int JoinedPathLength(const char* path, const char* name) {
    return lstrlenA(path) + NeedsSeparator(path) + lstrlenA(name);
}

void AppendPathComponent(char* path, const char* name) {
    int length = lstrlenA(path);
    int separator = NeedsSeparator(path);
    // The result and its two NULs must fit the PathBuffer. A join that does
    // not fit names no file: the path becomes UnjoinablePath, on which every
    // later join and file operation fails instead of reaching a shorter,
    // different file.
    if (JoinedPathLength(path, name) + 2 > PathBufferSize) {
        lstrcpyA(path, UnjoinablePath);
        length = lstrlenA(path);
        path[length + 1] = '\0';
        return;
    }
    if (separator) {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
    lstrcatA(path, name);
    path[lstrlenA(path) + 1] = '\0';
}
