#include "webview_gtk.h"

#include "page_bridge.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>

namespace
{

struct PassedKey
{
    guint32 time;
    guint keyval;
    guint16 keycode;
};

struct KeyHook
{
    std::function<void(wxKeyEvent&)> hook;
    std::function<void(long, int)> handedBack;
    // Presses that went on to WebKit, oldest first. WebKit answers them in order and delivers
    // each press it leaves unhandled a second time; that pass must neither run the hook again
    // nor be stopped, or WebKit keeps waiting and later keys vanish. Several may be pending
    // when keys come fast.
    std::deque<PassedKey> passed;
};

int ToWxKeyCode(guint keyval)
{
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return WXK_F1 + static_cast<int>(keyval - GDK_KEY_F1);
    switch (keyval)
    {
    case GDK_KEY_Escape:
        return WXK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return WXK_RETURN;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return WXK_TAB;
    case GDK_KEY_BackSpace:
        return WXK_BACK;
    case GDK_KEY_Delete:
        return WXK_DELETE;
    case GDK_KEY_space:
        return WXK_SPACE;
    }
    const gunichar c = gdk_keyval_to_unicode(keyval);
    if (c == 0)
        return WXK_NONE;
    // Letters arrive as capitals whatever Shift does, as the toolkit reports them.
    return static_cast<int>(g_unichar_isalpha(c) && c < 128 ? g_unichar_toupper(c) : c);
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer data)
{
    auto* state = static_cast<KeyHook*>(data);
    for (auto it = state->passed.begin(); it != state->passed.end(); ++it)
    {
        if (it->time == key->time && it->keyval == key->keyval && it->keycode == key->hardware_keycode)
        {
            // Presses before this one were handled by the page: WebKit will not return them.
            state->passed.erase(state->passed.begin(), it + 1);
            state->handedBack(static_cast<long>(key->time), static_cast<int>(key->keyval));
            return FALSE;
        }
    }

    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = ToWxKeyCode(key->keyval);
    event.m_rawCode = key->keyval;
    event.m_rawFlags = key->hardware_keycode;
    event.m_controlDown = (key->state & GDK_CONTROL_MASK) != 0;
    event.m_shiftDown = (key->state & GDK_SHIFT_MASK) != 0;
    event.m_altDown = (key->state & GDK_MOD1_MASK) != 0;
    event.m_metaDown = (key->state & GDK_META_MASK) != 0;
    event.SetTimestamp(key->time);
    event.Skip(false);
    state->hook(event);
    if (!event.GetSkipped())
        return TRUE;

    state->passed.push_back({key->time, key->keyval, key->hardware_keycode});
    if (state->passed.size() > 64)
        state->passed.pop_front();
    return FALSE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !IsClockPageAddress(wxString::FromUTF8(uri), *static_cast<wxString*>(data)))
        return FALSE;
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    webkit_policy_decision_use_with_policies(decision, policies);
    g_object_unref(policies);
    return TRUE;
}

void DeletePageUrl(gpointer data, GClosure*)
{
    delete static_cast<wxString*>(data);
}

struct NavigationGuard
{
    wxString pageUrl;
    std::function<void(const wxString&)> openInBrowser;
};

gboolean OnGuardNavigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* guard = static_cast<NavigationGuard*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    const bool byUser = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                        kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED ||
                        webkit_navigation_action_is_user_gesture(action);
    const wxString target = wxString::FromUTF8(uri ? uri : "");
    switch (JudgeNavigation(target, guard->pageUrl, byUser))
    {
    case NavigationVerdict::Load:
        return FALSE;
    case NavigationVerdict::OpenInBrowser:
        webkit_policy_decision_ignore(decision);
        guard->openInBrowser(target);
        return TRUE;
    case NavigationVerdict::Ignore:
        break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void DeleteNavigationGuard(gpointer data, GClosure*)
{
    delete static_cast<NavigationGuard*>(data);
}

void OnEngineTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    // An end the program asked for is followed by a load of its own.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    (*static_cast<std::function<void()>*>(data))();
}

void DeleteEngineWatch(gpointer data, GClosure*)
{
    delete static_cast<std::function<void()>*>(data);
}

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

void DeleteRestore(gpointer data, GClosure*)
{
    delete static_cast<Restore*>(data);
}

void DeletePlacement(gpointer data, GClosure*)
{
    delete static_cast<Placement*>(data);
}

void DeleteKeyHook(gpointer data, GClosure*)
{
    delete static_cast<KeyHook*>(data);
}

WebKitWebView* EngineOf(wxWebView* view)
{
    return view ? static_cast<WebKitWebView*>(view->GetNativeBackend()) : nullptr;
}

} // anonymous namespace

namespace WebViewPlatform
{

void KeepTimersAwake(wxWebView* view)
{
    WebKitWebView* engine = EngineOf(view);
    if (!engine)
        return;
#if WEBKIT_CHECK_VERSION(2, 42, 0)
    // A minimised window's page would otherwise run a 1 s timer every 2 s, falling further
    // behind the longer it stays hidden: alarms would ring late.
    WebKitSettings* settings = webkit_web_view_get_settings(engine);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i)
    {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
#endif
}

void AllowSoundOnPage(wxWebView* view, const wxString& pageUrl)
{
    if (WebKitWebView* engine = EngineOf(view))
        g_signal_connect_data(engine, "decide-policy", G_CALLBACK(OnDecidePolicy), new wxString(pageUrl), DeletePageUrl,
                              GConnectFlags(0));
}

void KeepClockPage(wxWebView* view, const wxString& pageUrl, std::function<void(const wxString&)> openInBrowser)
{
    WebKitWebView* engine = EngineOf(view);
    if (!engine)
        return;
    // WebKit loads whatever is dropped on the view in place of the page, silencing its alarms
    // until the next start; the view takes no drops at all.
    gtk_drag_dest_unset(GTK_WIDGET(engine));
    g_signal_connect_data(engine, "decide-policy", G_CALLBACK(OnGuardNavigation),
                          new NavigationGuard{pageUrl, std::move(openInBrowser)}, DeleteNavigationGuard,
                          GConnectFlags(0));
}

void WatchEngine(wxWebView* view, std::function<void()> onEnded)
{
    if (WebKitWebView* engine = EngineOf(view))
        g_signal_connect_data(engine, "web-process-terminated", G_CALLBACK(OnEngineTerminated),
                              new std::function<void()>(std::move(onEnded)), DeleteEngineWatch, GConnectFlags(0));
}

void FocusEngine(wxWebView* view)
{
    if (WebKitWebView* engine = EngineOf(view))
        gtk_widget_grab_focus(GTK_WIDGET(engine));
}

void HookKeys(wxWebView* view, std::function<void(wxKeyEvent&)> hook, std::function<void(long, int)> handedBack)
{
    WebKitWebView* engine = EngineOf(view);
    if (!engine)
        return;
    auto* state = new KeyHook{std::move(hook), std::move(handedBack), {}};
    g_signal_connect_data(engine, "key-press-event", G_CALLBACK(OnKeyPress), state, DeleteKeyHook, GConnectFlags(0));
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
    placement->handler =
        g_signal_connect_data(widget, "map", G_CALLBACK(OnFirstMap), placement, DeletePlacement, GConnectFlags(0));
}

void RestoreAfterFullScreen(wxTopLevelWindow* window, const wxRect& outer)
{
    GtkWidget* widget = window->GetHandle();
    if (!widget)
        return;
    auto* restore = new Restore{{outer.x, outer.y, outer.width, outer.height}};
    restore->stateHandler = g_signal_connect_data(widget, "window-state-event", G_CALLBACK(OnWindowState), restore,
                                                  DeleteRestore, GConnectFlags(0));
    restore->propertyHandler = g_signal_connect(widget, "property-notify-event", G_CALLBACK(OnProperty), restore);
}

void SetUrgent(wxTopLevelWindow* window, bool urgent)
{
    if (GtkWidget* widget = window->GetHandle())
        gtk_window_set_urgency_hint(GTK_WINDOW(widget), urgent);
}

} // namespace WindowPlatform
