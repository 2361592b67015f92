#pragma once

// Hears a change of the system clock on Linux: a timer on the wall clock armed so far ahead that
// it never expires, which the kernel cancels when the clock is set (TFD_TIMER_CANCEL_ON_SET), as
// by the user, a time sync that steps it, or a resume. Page timers and the engine's own do not
// move with the clock, so whoever watches it tells the page.

// What one read of the watch's timer, once it polls readable, says.
enum class ClockWatchRead
{
    Nothing,  // woken for nothing: the read would block, or was interrupted
    ClockSet, // the clock was set, or went past the far instant: arm again
    Broken,   // the timer fails: stop watching, or the poll would spin
};

// result: what read() returned; error: errno after it.
ClockWatchRead JudgeClockWatchRead(long result, int error);

// A new timer armed far ahead of the clock, non-blocking; -1 (errno set) when none can be made.
int OpenClockWatch();

// Reads the timer, and arms it again after a change of the clock.
ClockWatchRead ReadClockWatch(int fd);
