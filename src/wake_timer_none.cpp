#include "wake_timer.h"

// No way to wake the computer is known here: the page says so where alarms are set. A resume or
// a change of the clock goes unheard; the page catches up when it is shown or focused again.
struct WakeTimer::Impl
{
};

WakeTimer::WakeTimer(std::function<void(bool)>, std::function<void()>) : m_impl(std::make_unique<Impl>()) {}
WakeTimer::~WakeTimer() = default;
void WakeTimer::Arm(std::optional<int64_t>) {}
bool WakeTimer::CanWake() const
{
    return false;
}
