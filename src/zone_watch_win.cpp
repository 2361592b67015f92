#include "zone_watch_win.h"
#include "zone_watch.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace
{

const wchar_t kWindowClass[] = L"TavrinZoneWatch";
const UINT_PTR kSettleTimer = 1;

// Null: the system's own zone. Tests put their own in its place.
ZoneSignatureSource g_signatureSource = nullptr;

// The zone as the system has it now: its name and its offsets.
std::wstring ZoneSignature()
{
    if (g_signatureSource)
        return g_signatureSource();
    DYNAMIC_TIME_ZONE_INFORMATION zone = {};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return std::wstring();
    return std::wstring(zone.TimeZoneKeyName) + L'\n' + zone.StandardName + L'\n' + std::to_wstring(zone.Bias) + L' ' +
           std::to_wstring(zone.StandardBias) + L' ' + std::to_wstring(zone.DaylightBias) + L' ' +
           std::to_wstring(zone.DynamicDaylightTimeDisabled);
}

struct ZoneWatch
{
    std::function<void()> onChange;
    std::wstring seen;
};

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* watch = reinterpret_cast<ZoneWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message)
    {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_TIMECHANGE:
    case WM_SETTINGCHANGE:
        // Setting the zone sends more than one of these: look once they have stopped coming.
        SetTimer(window, kSettleTimer, 500, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kSettleTimer && watch)
        {
            KillTimer(window, kSettleTimer);
            std::wstring now = ZoneSignature();
            if (now != watch->seen)
            {
                watch->seen = std::move(now);
                watch->onChange();
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // anonymous namespace

void SetZoneSignatureSourceForTesting(ZoneSignatureSource source)
{
    g_signatureSource = source;
}

void WatchSystemTimeZone(std::function<void()> onChange)
{
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WatchProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    // Lives as long as the process: there is one clock window. The system tells top-level
    // windows, hidden ones too, that the time or the settings changed, but not message-only
    // windows: this one is top-level and never shown.
    auto* watch = new ZoneWatch{std::move(onChange), ZoneSignature()};
    if (!CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, watch))
        delete watch;
}
