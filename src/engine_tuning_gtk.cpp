#include "engine_tuning.h"

#include <webkit2/webkit2.h>

void ApplyEngineTuning(WebKitWebView* view)
{
    // In compositing mode WebKitGTK 3 redraws and copies the whole view into the window for every
    // change, GPU or not; painting only the changed digits costs a clock a third of the CPU and
    // half the memory. The clock page needs no 3D transforms, video or WebGL.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The toolkit has already started a web process for its blank first page, in compositing
    // mode, and switching a process out of it while it starts crashes it now and then (a blank
    // window). Start that page again in a fresh process, so that scripts the toolkit runs in it
    // before the clock page loads still find one.
    webkit_web_view_terminate_web_process(view);
    webkit_web_view_load_uri(view, "about:blank");
}
