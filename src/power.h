#pragma once

// Keeps the display on and the system awake from PowerRequestOn until PowerRequestOff, and
// never longer than the process: every mechanism used is released when the process ends.
void PowerRequestOn();
void PowerRequestOff();

#ifdef _WIN32
// Tests watch the flags passed to SetThreadExecutionState by putting their own function in
// its place; null puts the system's back. Set it before start-up, from a static initialiser.
using ExecutionStateSetter = unsigned long (*)(unsigned long flags);
void SetExecutionStateSetterForTesting(ExecutionStateSetter setter);
#endif
