#include "engine_tuning.h"

#include "engine_paint.h"
#include "view_damage.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{

// The environment was prepared for the program's own clock page.
bool& TunedForClockPage()
{
    static bool tuned = false;
    return tuned;
}

std::vector<std::string>& SetVariables()
{
    static std::vector<std::string> names;
    return names;
}

void SetForEngine(const char* name, const char* value)
{
    // A value the user set is kept, and passed on as the user set it.
    if (g_getenv(name))
        return;
    g_setenv(name, value, TRUE);
    SetVariables().push_back(name);
}

} // anonymous namespace

void PrepareEngineEnvironment(bool ownPage)
{
    if (!ownPage)
        return;
    TunedForClockPage() = true;
    // In compositing mode WebKitGTK 3 redraws and copies the whole view into the window for every
    // change, GPU or not; painting only the changed digits costs a clock a third of the CPU and
    // half the memory. The view's setting alone comes too late for the process the toolkit starts
    // with the view, and switching that process while it starts crashes it now and then; starting
    // it again costs a second process launch at every start. The engine reads this as it starts.
    SetForEngine("WEBKIT_DISABLE_COMPOSITING_MODE", "1");

    // The engine's allocator hands freed memory back to the system from a thread that wakes every
    // 100 ms while anything was freed lately, which for a page that ticks once a second is always:
    // 9 of the web process's 17 wake-ups a second. Its processes read `Malloc` once, as they start,
    // and then use the C library's allocator, which needs no such thread; measured with the clock
    // page it cost no more memory and less CPU.
    SetForEngine("Malloc", "1");

    // The engine's system-wide memory watch reads /proc every few seconds from a thread of the
    // program's own, so that web processes drop their caches when the whole system runs short.
    // A clock page keeps a few MB of caches, and the watch costs a resting clock 0.2 wake-ups and
    // 0.07 % of a core a second: a third of all it costs with the seconds hidden. Each web process
    // still watches its own memory.
    SetForEngine("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");

    // From WebKitGTK 2.52 on, the web process paints through the GL driver into DMA-BUF buffers
    // whatever the acceleration policy says. For two digits a second that costs WebKitGTK 2.54 four
    // times the wake-ups (70 a second against 18), 40 % more CPU and twice the memory (the driver
    // and its compiler in the web process) of its shared-memory path; engines before 2.52 ignore it.
    SetForEngine("WEBKIT_DISABLE_DMABUF_RENDERER", "1");

    // An engine that hands the view a whole new frame every second has GTK draw it into a
    // window-sized X pixmap that the X server allocates, blends and frees each time: on 2.54 1.8 %
    // of a core in full screen, three times what the clock's own processes cost. Drawn into an
    // image in the program and sent as one picture, the same frame costs the X server under a
    // tenth of that and the program a sixth. GTK reads this as it starts; older engines draw only
    // the changed digits, where it gains nothing.
    if (EngineRedrawsWholeView(webkit_get_major_version(), webkit_get_minor_version()))
        SetForEngine("GDK_RENDERING", "image");

    // The engine's network process follows the machine's routes through GLib's network monitor
    // and reads the proxy settings again at each change: on a machine whose routes change often
    // (virtual machines, containers, a roaming laptop) that was a third of a resting clock's
    // wake-ups and of its CPU. A page read from local files needs neither; the plain monitor
    // says the network is there and never wakes.
    SetForEngine("GIO_USE_NETWORK_MONITOR", "base");

    // Nor does it need a proxy: the desktop's proxy resolver keeps a settings watch in the network
    // process (its "dconf worker" and "gdbus" threads) that wakes whenever the session's settings
    // change; beside GNOME Clocks that was a quarter of a resting clock's wake-ups (0.19 of 0.75 a
    // second with the seconds hidden).
    SetForEngine("GIO_USE_PROXY_RESOLVER", "dummy");

    // The engine compiles code on a worker thread that it starts for each compilation and ends
    // 10 s later. A face without seconds runs its tick once a minute, and some of its code is
    // compiled again at nearly every minute: the worker was 0.08 of a resting clock's 0.46 wake-ups
    // a second. Compiled on the main thread, within the tick, it costs no more CPU, and with the
    // seconds shown nothing at all.
    SetForEngine("JSC_useConcurrentJIT", "0");

    // The script engine marks its heap with seven helper threads besides its collector. For the
    // clock page's 2-3 MB heap they save nothing, and each full collection (the web process asks
    // for one before it gives memory back) woke them about 140 times: a resting clock's 0.3 wake-ups
    // a second became 1.4 in the two minutes around it. With the collector marking alone, none.
    SetForEngine("JSC_numberOfGCMarkers", "1");
}

const std::vector<std::string>& EngineVariables()
{
    return SetVariables();
}

void ApplyEngineTuning(WebKitWebView* view)
{
    // Another page gets the engine as it comes. The view's setting without the environment's would
    // switch the web process out of compositing while it starts, which crashes it now and then:
    // a page that fails to load was loaded, and reported, twice.
    if (!TunedForClockPage())
        return;
    // The same choice as the environment's, in the view's own settings.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (EngineRedrawsWholeView(webkit_get_major_version(), webkit_get_minor_version()))
        RedrawOnlyWhatChanged(GTK_WIDGET(view));

    // In this process the allocator runs already (5 wake-ups a second); its period is a public
    // tunable that may change at any time. A shorter period woke this thread ten times after
    // every minute's drawing, for a few KB that this process reuses anyway; once a minute was
    // still 0.015 of the 0.46 wake-ups a second of a face without seconds. Every ten minutes
    // gives back the same pages.
    if (auto* period = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds")))
        *period = 600000.0;
}
