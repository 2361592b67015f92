#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// A timer that wakes the computer from sleep at a wall-clock instant, so that an alarm set in the
// page rings on time. It lasts no longer than the process, apart from a wake-up that a desktop
// service keeps for it (cleared when the instant changes and when the timer goes).
class WakeTimer
{
public:
    // onAbilityChanged: whether the computer can be woken changed after the start (a desktop
    // service came or went). onClockJumped: the wall clock may have jumped, as after a resume from
    // sleep or a change of the system clock, which timers set as a delay do not follow.
    WakeTimer(std::function<void(bool canWake)> onAbilityChanged, std::function<void()> onClockJumped);
    ~WakeTimer();
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    // The computer must be awake at this instant (ms since the epoch); none: disarm.
    void Arm(std::optional<int64_t> instant);
    bool CanWake() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

#ifdef _WIN32
// Tests watch the waitable timer by putting their own functions in place of the system's
// SetWaitableTimer (due: absolute, in 100 ns steps since 1601-01-01 UTC; resume: whether it
// wakes the computer) and CancelWaitableTimer; each returns whether it succeeded. Nulls put the
// system's back. Set them before the timer is made.
struct WaitableTimerCalls
{
    bool (*set)(void* timer, int64_t due, bool resume);
    bool (*cancel)(void* timer);
};
void SetWaitableTimerCallsForTesting(WaitableTimerCalls calls);

// Whether the power plan lets this program's timer wake the computer, from the plan's "Allow wake
// timers" values on mains and on battery (0 off, 1 on, 2 only the system's important ones, which
// this is not) and the power source now. A value that could not be read does not count against.
bool PlanAllowsWakeTimers(std::optional<unsigned long> onMains, std::optional<unsigned long> onBattery,
                          bool onBatteryNow);
#endif
