#include "webview_gtk.h"

#include <wx/event.h>
#include <wx/webview.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace
{

struct KeyHook
{
    std::function<void(wxKeyEvent&)> hook;
    // The last press that went on to WebKit: when WebKit leaves a key unhandled it delivers
    // the same press again, and that second pass must neither run the hook nor be stopped.
    guint32 passedTime = 0;
    guint passedKeyval = 0;
    guint16 passedKeycode = 0;
    bool havePassed = false;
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
    if (state->havePassed && key->time == state->passedTime && key->keyval == state->passedKeyval &&
        key->hardware_keycode == state->passedKeycode)
    {
        state->havePassed = false;
        return FALSE;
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
    // Handlers skip by default only for events they do not know; start as "not handled".
    event.Skip(false);
    state->hook(event);
    if (!event.GetSkipped())
        return TRUE;

    state->passedTime = key->time;
    state->passedKeyval = key->keyval;
    state->passedKeycode = key->hardware_keycode;
    state->havePassed = true;
    return FALSE;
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

void FocusEngine(wxWebView* view)
{
    if (WebKitWebView* engine = EngineOf(view))
        gtk_widget_grab_focus(GTK_WIDGET(engine));
}

void HookKeys(wxWebView* view, std::function<void(wxKeyEvent&)> hook)
{
    WebKitWebView* engine = EngineOf(view);
    if (!engine)
        return;
    auto* state = new KeyHook{std::move(hook)};
    g_signal_connect_data(engine, "key-press-event", G_CALLBACK(OnKeyPress), state, DeleteKeyHook, GConnectFlags(0));
}

} // namespace WebViewPlatform
