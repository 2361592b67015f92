#include "wake_timer.h"

#include <windows.h>

#include <powrprof.h>

// A waitable timer set with resume wakes the computer from sleep where the power settings allow
// wake timers; no administrator rights needed. It is set as an absolute UTC time, and set again
// after every resume and every change of the system clock, as the system tells a hidden
// top-level window of the class "TavrinWakeTimer"; it goes with the process. Both are passed on
// to the owner, whose page timers follow neither.
namespace
{

const wchar_t kWindowClass[] = L"TavrinWakeTimer";

// Null: the system's own functions. Tests put recorders in their place.
WaitableTimerCalls g_calls = {nullptr, nullptr};

bool SetTimerAt(HANDLE timer, int64_t due)
{
    if (g_calls.set)
        return g_calls.set(timer, due, true);
    LARGE_INTEGER when;
    when.QuadPart = due;
    return SetWaitableTimer(timer, &when, 0, nullptr, nullptr, TRUE);
}

bool CancelTimer(HANDLE timer)
{
    if (g_calls.cancel)
        return g_calls.cancel(timer);
    return CancelWaitableTimer(timer);
}

} // anonymous namespace

void SetWaitableTimerCallsForTesting(WaitableTimerCalls calls)
{
    g_calls = calls;
}

bool PlanAllowsWakeTimers(std::optional<unsigned long> onMains, std::optional<unsigned long> onBattery,
                          bool onBatteryNow)
{
    const std::optional<unsigned long> value = onBatteryNow ? onBattery : onMains;
    return !value || *value == 1;
}

namespace
{

// The active power plan's "Allow wake timers", for the power source the computer is on now.
bool PowerPlanAllowsWake()
{
    GUID* scheme = nullptr;
    if (PowerGetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS || !scheme)
        return true;
    std::optional<unsigned long> onMains, onBattery;
    DWORD value = 0;
    if (PowerReadACValueIndex(nullptr, scheme, &GUID_SLEEP_SUBGROUP, &GUID_ALLOW_RTC_WAKE, &value) == ERROR_SUCCESS)
        onMains = value;
    if (PowerReadDCValueIndex(nullptr, scheme, &GUID_SLEEP_SUBGROUP, &GUID_ALLOW_RTC_WAKE, &value) == ERROR_SUCCESS)
        onBattery = value;
    LocalFree(scheme);
    SYSTEM_POWER_STATUS status{};
    const bool onBatteryNow = GetSystemPowerStatus(&status) && status.ACLineStatus == 0;
    return PlanAllowsWakeTimers(onMains, onBattery, onBatteryNow);
}

} // anonymous namespace

struct WakeTimer::Impl
{
    HANDLE timer = nullptr;
    HWND window = nullptr;
    bool canWake = false;
    std::optional<int64_t> instant;
    std::function<void(bool)> onAbilityChanged;
    std::function<void()> onClockJumped;

    void Apply();
    void OnClockJumped();
};

void WakeTimer::Impl::Apply()
{
    if (!timer)
        return;
    if (!instant)
    {
        CancelTimer(timer);
        return;
    }
    // A positive due time is absolute: 100 ns steps since 1601-01-01 UTC.
    const int64_t due = *instant * 10000 + 116444736000000000LL;
    SetLastError(ERROR_SUCCESS);
    // Set, but with ERROR_NOT_SUPPORTED: this computer cannot be woken by it. Set, but the power
    // plan turns wake timers off (or keeps them for the system's own): it will not wake either.
    canWake = SetTimerAt(timer, due) && GetLastError() != ERROR_NOT_SUPPORTED && PowerPlanAllowsWake();
}

void WakeTimer::Impl::OnClockJumped()
{
    if (instant)
        Apply();
    onClockJumped();
}

namespace
{

LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* impl = reinterpret_cast<WakeTimer::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message)
    {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_POWERBROADCAST:
        // Back from sleep, woken by the timer or by the user: a timer that the sleep or the
        // system's handling of it disturbed is right again.
        if (impl && (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND))
            impl->OnClockJumped();
        // On battery or on mains, the plan's other value holds.
        if (impl && wParam == PBT_APMPOWERSTATUSCHANGE && impl->timer)
        {
            const bool before = impl->canWake;
            if (impl->instant)
                impl->Apply();
            else
                impl->canWake = PowerPlanAllowsWake();
            if (impl->canWake != before && impl->onAbilityChanged)
                impl->onAbilityChanged(impl->canWake);
        }
        break;
    case WM_TIMECHANGE:
        if (impl)
            impl->OnClockJumped();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // anonymous namespace

WakeTimer::WakeTimer(std::function<void(bool)> onAbilityChanged, std::function<void()> onClockJumped)
    : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.onAbilityChanged = std::move(onAbilityChanged);
    impl.onClockJumped = std::move(onClockJumped);
    impl.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    impl.canWake = impl.timer != nullptr && PowerPlanAllowsWake();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WakeProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    // The system tells top-level windows, hidden ones too, of a resume and of a change of the
    // clock, but not message-only windows: this one is top-level and never shown.
    impl.window =
        CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, &impl);
}

WakeTimer::~WakeTimer()
{
    Impl& impl = *m_impl;
    if (impl.window)
        DestroyWindow(impl.window);
    if (impl.timer)
    {
        if (impl.instant)
            CancelTimer(impl.timer);
        CloseHandle(impl.timer);
    }
}

void WakeTimer::Arm(std::optional<int64_t> instant)
{
    Impl& impl = *m_impl;
    if (!impl.timer || impl.instant == instant)
        return;
    impl.instant = instant;
    impl.Apply();
}

bool WakeTimer::CanWake() const
{
    return m_impl->canWake;
}
