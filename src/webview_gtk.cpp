#include "platform.h"

#include "engine_tuning.h"
#include "gtk_signal.h"
#include "page_address.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/webview.h>

#include <gdk/gdkkeysyms.h>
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

void OnEngineTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    // An end the program asked for is followed by a load of its own.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    (*static_cast<std::function<void()>*>(data))();
}

WebKitWebView* EngineOf(wxWebView* view)
{
    return view ? static_cast<WebKitWebView*>(view->GetNativeBackend()) : nullptr;
}

} // anonymous namespace

namespace WebViewPlatform
{

void TuneEngine(wxWebView* view)
{
    if (WebKitWebView* engine = EngineOf(view))
        ApplyEngineTuning(engine);
}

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
        ConnectOwning(engine, "decide-policy", OnDecidePolicy, new wxString(pageUrl));
}

void KeepClockPage(wxWebView* view, const wxString& pageUrl, std::function<void(const wxString&)> openInBrowser)
{
    WebKitWebView* engine = EngineOf(view);
    if (!engine)
        return;
    // WebKit loads whatever is dropped on the view in place of the page, silencing its alarms
    // until the next start; the view takes no drops at all.
    gtk_drag_dest_unset(GTK_WIDGET(engine));
    ConnectOwning(engine, "decide-policy", OnGuardNavigation, new NavigationGuard{pageUrl, std::move(openInBrowser)});
}

void WatchEngine(wxWebView* view, std::function<void()> onEnded)
{
    if (WebKitWebView* engine = EngineOf(view))
        ConnectOwning(engine, "web-process-terminated", OnEngineTerminated,
                      new std::function<void()>(std::move(onEnded)));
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
    ConnectOwning(engine, "key-press-event", OnKeyPress, new KeyHook{std::move(hook), std::move(handedBack), {}});
}

} // namespace WebViewPlatform
