/*
 * Asks the desktop to keep the display on, and takes the request back. PowerRequestOn suspends the
 * X screen saver where its extension exists, or asks logind when the display is not X11; in both
 * cases it also calls the services on a configured session bus. Bus replies arrive later through
 * the event loop, so the callbacks check g_wanted and give back or skip what is no longer needed.
 * PowerRequestOff clears that flag, then releases what is held.
 */
#include "power.h"

#include "session_bus_linux.h"

#include <wx/log.h>

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdlib>

// Several desktops, several services: every one that answers gets the request. Each of them
// drops what a client holds when its bus or display connection closes, so nothing outlives
// the process however it ends. Global X settings (DPMS, the screen saver timeout) are never
// touched: such changes would survive a crash.
namespace
{

const char* const kApplication = "Tavrin";
const char* const kReason = "Showing the clock";

// One service and the state of its request. CallInhibit passes the entry's address as callback
// data, so an entry must stay in place while a call is pending.
struct BusInhibitor
{
    const char* name;
    // Tried in order; null means there is no second path.
    const char* paths[2];
    const char* interface;
    // Keeps its value between requests, so after a switch to the second path a later request
    // starts there.
    int pathIndex = 0;
    // Has meaning only while held is true.
    guint32 cookie = 0;
    bool held = false;
};

BusInhibitor g_inhibitors[] = {
    {"org.freedesktop.ScreenSaver", {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}, "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.PowerManagement",
     {"/org/freedesktop/PowerManagement/Inhibit", nullptr},
     "org.freedesktop.PowerManagement.Inhibit"},
};

GDBusConnection* g_sessionBus = nullptr;
bool g_wanted = false;
Display* g_xDisplay = nullptr;
int g_logindFd = -1;

// Does not wait for an answer, and clears held at once so that the same cookie is not sent twice.
// The callers flush the connection.
void SendUnInhibit(BusInhibitor& inhibitor)
{
    g_dbus_connection_call(g_sessionBus, inhibitor.name, inhibitor.paths[inhibitor.pathIndex], inhibitor.interface,
                           "UnInhibit", g_variant_new("(u)", inhibitor.cookie), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr, nullptr);
    inhibitor.held = false;
}

void CallInhibit(BusInhibitor& inhibitor);

void OnInhibitReply(GObject* source, GAsyncResult* result, gpointer data)
{
    auto& inhibitor = *static_cast<BusInhibitor*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply)
    {
        // These two errors suggest that the service answers at another path. Other errors, such as
        // an absent service, end the attempt, and the index test below allows a single retry.
        const bool wrongPath = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                               g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        wxLogDebug("%s: %s", inhibitor.name, error->message);
        g_error_free(error);
        if (wrongPath && inhibitor.pathIndex == 0 && inhibitor.paths[1] && g_wanted)
        {
            inhibitor.pathIndex = 1;
            CallInhibit(inhibitor);
        }
        return;
    }
    g_variant_get(reply, "(u)", &inhibitor.cookie);
    g_variant_unref(reply);
    inhibitor.held = true;
    // The request was withdrawn while this reply was on its way. PowerRequestOff found held false
    // and sent nothing for this entry, so the cookie goes back here.
    if (!g_wanted)
    {
        SendUnInhibit(inhibitor);
        g_dbus_connection_flush(g_sessionBus, nullptr, nullptr, nullptr);
    }
}

void CallInhibit(BusInhibitor& inhibitor)
{
    // No auto-start and an asynchronous call: an absent service costs start-up nothing.
    g_dbus_connection_call(g_sessionBus, inhibitor.name, inhibitor.paths[inhibitor.pathIndex], inhibitor.interface,
                           "Inhibit", g_variant_new("(ss)", kApplication, kReason), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, OnInhibitReply, &inhibitor);
}

void OnLogindReply(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
    if (!reply)
    {
        wxLogDebug("logind: %s", error->message);
        g_error_free(error);
        return;
    }
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    // The list hands out a duplicate, which outlives the list and must be closed by this code.
    const int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
    if (fds)
        g_object_unref(fds);
    // The inhibition lasts as long as this descriptor stays open.
    if (fd >= 0 && g_wanted && g_logindFd < 0)
        g_logindFd = fd;
    else if (fd >= 0)
        close(fd);
}

void OnSystemBus(GObject*, GAsyncResult* result, gpointer)
{
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return;
    // The request may have been withdrawn while the bus was connecting.
    if (g_wanted)
        g_dbus_connection_call_with_unix_fd_list(
            bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
            g_variant_new("(ssss)", "idle", kApplication, kReason, "block"), G_VARIANT_TYPE("(h)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr, OnLogindReply, nullptr);
    g_object_unref(bus);
}

} // anonymous namespace

void PowerRequestOn()
{
    if (g_wanted)
        return;
    g_wanted = true;

    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display))
    {
        Display* xDisplay = gdk_x11_display_get_xdisplay(display);
        int eventBase, errorBase;
        if (XScreenSaverQueryExtension(xDisplay, &eventBase, &errorBase))
        {
            XScreenSaverSuspend(xDisplay, True);
            // Xlib buffers requests; the flush sends this one now instead of with some later call.
            XFlush(xDisplay);
            // Set only after a suspend, so PowerRequestOff resumes only what was suspended here.
            g_xDisplay = xDisplay;
        }
    }
    else
    {
        // Wayland compositors that serve none of the session services still honour logind.
        g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, OnSystemBus, nullptr);
    }

    if (SessionBusConfigured())
    {
        GError* error = nullptr;
        // This waits for the connection, unlike the system bus above, so the loop below can send
        // its calls at once. On failure only the X11 or logind request remains.
        g_sessionBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!g_sessionBus)
        {
            wxLogDebug("No session bus: %s", error->message);
            g_error_free(error);
        }
    }
    if (g_sessionBus)
    {
        for (auto& inhibitor : g_inhibitors)
            CallInhibit(inhibitor);
    }
    else if (!g_xDisplay)
    {
        wxLogDebug("No way to keep the display awake was found");
    }
}

void PowerRequestOff()
{
    if (!g_wanted)
        return;
    // Cleared before the releases, so that a reply arriving later sees the withdrawal.
    g_wanted = false;

    if (g_xDisplay)
    {
        XScreenSaverSuspend(g_xDisplay, False);
        XFlush(g_xDisplay);
        g_xDisplay = nullptr;
    }
    if (g_sessionBus)
    {
        for (auto& inhibitor : g_inhibitors)
        {
            if (inhibitor.held)
                SendUnInhibit(inhibitor);
        }
        // The event loop is over: push the messages out before the process goes.
        g_dbus_connection_flush_sync(g_sessionBus, nullptr, nullptr);
    }
    if (g_logindFd >= 0)
    {
        close(g_logindFd);
        g_logindFd = -1;
    }
}
