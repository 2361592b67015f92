#include "engine_tuning.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{

// The variables this program set for its own engine: the user's other programs, started from
// here, must not get them (a browser without its allocator's hardening, or without compositing).
// The environment was prepared for the program's own clock page.
bool& TunedForClockPage()
{
    static bool tuned = false;
    return tuned;
}

std::vector<std::string>& EngineVariables()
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
    EngineVariables().push_back(name);
}

} // namespace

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

    // In this process the allocator runs already (5 wake-ups a second); its period is a public
    // tunable that may change at any time. Returning freed pages 5 s late costs nothing here.
    if (auto* period = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds")))
        *period = 5000.0;
}

void OpenInUserBrowser(const wxString& url)
{
    wxPathList path;
    path.AddEnvList("PATH");
    const wxString xdgOpen = path.FindAbsoluteValidPath("xdg-open");
    wxExecuteEnv env;
    if (!xdgOpen.empty() && wxGetEnvMap(&env.env))
    {
        for (const std::string& name : EngineVariables())
            env.env.erase(name);
        const wxScopedCharBuffer program = xdgOpen.utf8_str();
        const wxScopedCharBuffer target = url.utf8_str();
        const char* argv[] = {program.data(), target.data(), nullptr};
        if (wxExecute(argv, wxEXEC_ASYNC, nullptr, &env) > 0)
            return;
    }
    // No xdg-open, or it could not start: the desktop's handler for the address, through GIO,
    // whose launch context takes the variables out of what the browser inherits. The toolkit's
    // own launcher would hand it this process's environment as it is.
    GAppLaunchContext* context = g_app_launch_context_new();
    for (const std::string& name : EngineVariables())
        g_app_launch_context_unsetenv(context, name.c_str());
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.utf8_str(), context, &error))
        g_error_free(error);
    g_object_unref(context);
}
