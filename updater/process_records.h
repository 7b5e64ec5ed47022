// The program's process-wide records as at program load.
#pragma once

// Puts back every record of the program as a fresh process has it: the
// setup description and its failure, the paths, MissingKeyQuiet, DiscIndex,
// ProfileUnreadable, WindowTitle, the wizard's window, step and busy flag,
// the cached disk-space entry point, the message-box receiver, the install
// record, GameTitleA, InstallVersion, UpdateList and CopyList, and the
// package's image and directory. Frees nothing: a directory still open must
// be released first. For the hosts that run the program's code more than
// once in a process (the tests, and fa2 for each update it reads).
void ResetProcessRecords();
