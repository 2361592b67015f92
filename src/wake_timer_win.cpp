#include "wake_timer.h"

#include <windows.h>

// A waitable timer set with resume wakes the computer from sleep where the power settings allow
// wake timers; no administrator rights needed. Set as an absolute UTC time, it follows changes of
// the system clock and lasts across a sleep; it goes with the process.
struct WakeTimer::Impl
{
    HANDLE timer = nullptr;
    bool canWake = false;
    std::optional<int64_t> instant;
};

WakeTimer::WakeTimer(std::function<void(bool)>) : m_impl(std::make_unique<Impl>())
{
    m_impl->timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    m_impl->canWake = m_impl->timer != nullptr;
}

WakeTimer::~WakeTimer()
{
    if (m_impl->timer)
    {
        CancelWaitableTimer(m_impl->timer);
        CloseHandle(m_impl->timer);
    }
}

void WakeTimer::Arm(std::optional<int64_t> instant)
{
    Impl& impl = *m_impl;
    if (!impl.timer || impl.instant == instant)
        return;
    impl.instant = instant;
    if (!instant)
    {
        CancelWaitableTimer(impl.timer);
        return;
    }
    // A positive due time is absolute: 100 ns steps since 1601-01-01 UTC.
    LARGE_INTEGER due;
    due.QuadPart = *instant * 10000 + 116444736000000000LL;
    SetLastError(ERROR_SUCCESS);
    if (!SetWaitableTimer(impl.timer, &due, 0, nullptr, nullptr, TRUE))
        impl.canWake = false;
    else if (GetLastError() == ERROR_NOT_SUPPORTED)
        impl.canWake = false; // set, but this computer cannot be woken by it
}

bool WakeTimer::CanWake() const
{
    return m_impl->canWake;
}
