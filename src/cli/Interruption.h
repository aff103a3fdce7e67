#pragma once

// Ctrl-C, a hang-up or a termination request stop a command at once, as they always did, but
// first remove the temporaries it made (a new file not yet finished, scratch files of index
// keys): an interrupted conversion leaves no litter beside the user's files.

namespace velunder::cli {

// Call first thing in main, before any thread starts: those signals are then taken by a thread
// of their own, which removes the temporaries and ends the process by the same signal.
void removeTemporariesWhenInterrupted();

// In a child between fork() and exec(): the signals reach the program run as usual.
void restoreSignalsForChild() noexcept;

}  // namespace velunder::cli
