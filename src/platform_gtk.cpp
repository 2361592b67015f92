#include "platform.h"

#include "app.h"
#include "engine_tuning.h"
#include "gtk_signal.h"
#include "page_address.h"
#include "settings.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(TavrinApp);

// The engine's settings go into the environment here, while the process has one thread: the
// toolkit starts threads of its own as it initialises, and they may read the environment.
int main(int argc, char** argv)
{
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
    {
        wxString arg = wxString::FromUTF8(argv[i]);
        if (arg.empty() && argv[i][0])
            arg = wxString(argv[i], wxConvISO8859_1);
        args.push_back(arg);
    }
    StartupSettings file;
    {
        // The file is read again, and any trouble reported, once the toolkit runs.
        wxLogNull quiet;
        MergeSettingsFile(GetSettingsPath(), file);
    }
    PrepareEngineEnvironment(ShowsDefaultPage(args, file.url));
    return wxEntry(argc, argv);
}

namespace
{

struct Placement
{
    gint x;
    gint y;
    gulong handler = 0;
};

void OnFirstMap(GtkWidget* widget, gpointer data)
{
    auto* placement = static_cast<Placement*>(data);
    gtk_window_move(GTK_WINDOW(widget), placement->x, placement->y);
    g_signal_handler_disconnect(widget, placement->handler);
}

struct Restore
{
    GdkRectangle outer;
    bool leaving = false;
    gulong stateHandler = 0;
    gulong propertyHandler = 0;
};

// The borders the window manager puts around the window, as it announces them.
bool ReadFrameExtents(GtkWidget* widget, long extents[4])
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return false;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok =
        XGetWindowProperty(display, GDK_WINDOW_XID(window), XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4;
    if (ok)
    {
        for (int i = 0; i < 4; ++i)
            extents[i] = reinterpret_cast<long*>(data)[i];
    }
    if (data)
        XFree(data);
    return ok;
}

// Applies the windowed size once the borders are back; returns true when done.
bool ApplyRestore(GtkWidget* widget, Restore* restore)
{
    long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
    if (!ReadFrameExtents(widget, extents) || extents[0] + extents[1] + extents[2] + extents[3] == 0)
        return false;
    gtk_window_resize(GTK_WINDOW(widget), restore->outer.width - static_cast<gint>(extents[0] + extents[1]),
                      restore->outer.height - static_cast<gint>(extents[2] + extents[3]));
    gtk_window_move(GTK_WINDOW(widget), restore->outer.x, restore->outer.y);
    // Disconnecting the state handler frees restore: nothing of it may be read after that.
    const gulong stateHandler = restore->stateHandler;
    g_signal_handler_disconnect(widget, restore->propertyHandler);
    g_signal_handler_disconnect(widget, stateHandler);
    return true;
}

gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer data)
{
    auto* restore = static_cast<Restore*>(data);
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) && !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN))
    {
        restore->leaving = true;
        ApplyRestore(widget, restore);
    }
    return FALSE;
}

gboolean OnProperty(GtkWidget* widget, GdkEventProperty* event, gpointer data)
{
    auto* restore = static_cast<Restore*>(data);
    if (restore->leaving && event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
        ApplyRestore(widget, restore);
    return FALSE;
}

void SetUrgent(wxTopLevelWindow* window, bool urgent)
{
    if (GtkWidget* widget = window->GetHandle())
        gtk_window_set_urgency_hint(GTK_WINDOW(widget), urgent);
}

gboolean OnReadable(gint, GIOCondition, gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_CONTINUE;
}

} // anonymous namespace

namespace WebViewPlatform
{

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

} // namespace WebViewPlatform

namespace WindowPlatform
{

void PlaceWhenMapped(wxTopLevelWindow* window, const wxPoint& position)
{
    GtkWidget* widget = window->GetHandle();
    if (!widget)
        return;
    auto* placement = new Placement{position.x, position.y};
    placement->handler = ConnectOwning(widget, "map", OnFirstMap, placement);
}

void RestoreAfterFullScreen(wxTopLevelWindow* window, const wxRect& outer)
{
    GtkWidget* widget = window->GetHandle();
    if (!widget)
        return;
    auto* restore = new Restore{{outer.x, outer.y, outer.width, outer.height}};
    restore->stateHandler = ConnectOwning(widget, "window-state-event", OnWindowState, restore);
    restore->propertyHandler = g_signal_connect(widget, "property-notify-event", G_CALLBACK(OnProperty), restore);
}

void MarkForAttention(wxTopLevelWindow* window, bool wasActive)
{
    // wxGTK marks only a window that is still inactive, and the raise may already have
    // activated this one: an alarm that found the window in the background marks it anyway.
    // The toolkit clears the mark when the window gets the focus; if it has it already, the
    // mark goes at once.
    if (wasActive)
        return;
    SetUrgent(window, true);
    window->CallAfter(
        [window]
        {
            if (window->IsActive())
                SetUrgent(window, false);
        });
}

} // namespace WindowPlatform

namespace AppPlatform
{

void WatchReadable(int fd, std::function<void()> onReadable)
{
    // Lives as long as the process, as the watch does.
    g_unix_fd_add(fd, G_IO_IN, OnReadable, new std::function<void()>(std::move(onReadable)));
}

} // namespace AppPlatform
