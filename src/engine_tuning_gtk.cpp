#include "engine_tuning.h"

#include <webkit2/webkit2.h>

#include <dlfcn.h>

namespace
{

// The engine's allocator hands freed memory back to the system from a thread that wakes every
// 100 ms while anything was freed lately, which for a page that ticks once a second is always.
void QuietenAllocatorScavengers()
{
    // In the web process that thread made 9 of its 17 wake-ups a second. The engine's processes read
    // `Malloc` once, as they start, and then use the C library's allocator, which needs no such
    // thread; measured with the clock page it cost no more memory (138-141 MB PSS either way)
    // and less CPU. Processes started from here on inherit it: the page's own process is
    // started below. A value the user set is kept.
    g_setenv("Malloc", "1", FALSE);

    // In this process the allocator runs already (5 wake-ups a second); its period is a public
    // tunable that may change at any time. Returning freed pages 5 s late costs nothing here.
    if (auto* period = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds")))
        *period = 5000.0;
}

} // namespace

void ApplyEngineTuning(WebKitWebView* view)
{
    // In compositing mode WebKitGTK 3 redraws and copies the whole view into the window for every
    // change, GPU or not; painting only the changed digits costs a clock a third of the CPU and
    // half the memory. The clock page needs no 3D transforms, video or WebGL.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    QuietenAllocatorScavengers();

    // The toolkit has already started a web process for its blank first page, in compositing
    // mode, and switching a process out of it while it starts crashes it now and then (a blank
    // window). Start that page again in a fresh process, so that scripts the toolkit runs in it
    // before the clock page loads still find one.
    webkit_web_view_terminate_web_process(view);
    webkit_web_view_load_uri(view, "about:blank");
}
