#include "notifier.h"

#include "session_bus_linux.h"

#include <wx/log.h>

#include <gio/gio.h>

#include <cstdlib>
#include <string>

// org.freedesktop.Notifications, which every Linux desktop serves. A notification stays until it
// is withdrawn (the ring ends or is answered in the window) or the user closes it.
namespace
{

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";

} // anonymous namespace

struct RingNotifier::Impl
{
    std::function<void(const wxString&)> onAction;
    GDBusConnection* bus = nullptr;
    guint actionSignal = 0;
    guint closedSignal = 0;
    guint nameWatch = 0;
    // The unique name that owns the service now; empty while nobody does. Signals come from
    // whoever sends them: any program on the bus can emit one with the service's path and
    // interface, so only those of the owner are taken.
    std::string owner;
    guint32 shownId = 0;
    // Counts the notices asked for; a reply to one that was withdrawn or replaced meanwhile is
    // closed (or replaced) at once.
    unsigned request = 0;
    unsigned wanted = 0; // the request that is to be shown; 0: none
    GCancellable* cancellable = g_cancellable_new();

    bool FromService(const gchar* sender, GVariant* parameters, const char* signature) const
    {
        return !owner.empty() && sender && owner == sender &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE(signature));
    }

    void Close(guint32 id)
    {
        // No callback is given, so nothing here learns whether the close worked.
        g_dbus_connection_call(bus, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr, nullptr);
    }
};

// The user data of one Notify call, owned by its callback, which runs and frees it on failure and
// cancellation too.
struct NotifyReply
{
    RingNotifier::Impl* impl;
    unsigned request;
};

RingNotifier::RingNotifier(std::function<void(const wxString&)> onAction) : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.onAction = std::move(onAction);
    if (SessionBusConfigured())
        impl.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!impl.bus)
        return;
    impl.nameWatch = g_bus_watch_name_on_connection(
        impl.bus, kService, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data)
        { static_cast<Impl*>(data)->owner = owner; },
        [](GDBusConnection*, const gchar*, gpointer data)
        {
            // The notice went with the service that showed it.
            auto& impl = *static_cast<Impl*>(data);
            impl.owner.clear();
            impl.shownId = 0;
        },
        &impl, nullptr);
    // The bus is asked for the service's signals only, but the sender is still checked here:
    // not every GLib tells a well-known sender's signals from another connection's.
    impl.actionSignal = g_dbus_connection_signal_subscribe(
        impl.bus, kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data)
        {
            auto& impl = *static_cast<Impl*>(data);
            if (!impl.FromService(sender, parameters, "(us)"))
                return;
            guint32 id = 0;
            const gchar* action = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &action);
            if (id != 0 && id == impl.shownId)
                impl.onAction(wxString::FromUTF8(action));
        },
        &impl, nullptr);
    impl.closedSignal = g_dbus_connection_signal_subscribe(
        impl.bus, kService, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data)
        {
            auto& impl = *static_cast<Impl*>(data);
            if (!impl.FromService(sender, parameters, "(uu)"))
                return;
            guint32 id = 0, reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            if (id == impl.shownId)
                impl.shownId = 0;
        },
        &impl, nullptr);
}

RingNotifier::~RingNotifier()
{
    Impl& impl = *m_impl;
    g_cancellable_cancel(impl.cancellable);
    g_object_unref(impl.cancellable);
    if (!impl.bus)
        return;
    g_dbus_connection_signal_unsubscribe(impl.bus, impl.actionSignal);
    g_dbus_connection_signal_unsubscribe(impl.bus, impl.closedSignal);
    g_bus_unwatch_name(impl.nameWatch);
    // A notice of a ring nobody can answer any more must not stay on the screen.
    if (impl.shownId)
        impl.Close(impl.shownId);
    g_dbus_connection_flush_sync(impl.bus, nullptr, nullptr);
    g_object_unref(impl.bus);
}

void RingNotifier::Show(const RingNotice& notice)
{
    Impl& impl = *m_impl;
    if (!impl.bus)
        return;
    impl.wanted = ++impl.request;

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The list is flat, a key followed by its label. "default" stands for a click on the notice
    // itself, so its label is left empty.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "");
    g_variant_builder_add(&actions, "s", "stop");
    g_variant_builder_add(&actions, "s", notice.stop.utf8_str().data());
    if (!notice.snooze.empty())
    {
        g_variant_builder_add(&actions, "s", "snooze");
        g_variant_builder_add(&actions, "s", notice.snooze.utf8_str().data());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("org.tavrin.Tavrin"));
    // Asks the service to keep the notice up after one of its actions is used.
    g_variant_builder_add(&hints, "{sv}", "resident", g_variant_new_boolean(TRUE));

    // Never expires by itself (0): it goes when the ring ends.
    g_dbus_connection_call(
        impl.bus, kService, kPath, kService, "Notify",
        g_variant_new("(susssasa{sv}i)", "Tavrin", impl.shownId, "tavrin", notice.title.utf8_str().data(),
                      notice.body.utf8_str().data(), &actions, &hints, 0),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, impl.cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data)
        {
            std::unique_ptr<NotifyReply> reply(static_cast<NotifyReply*>(data));
            GError* error = nullptr;
            GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!value)
            {
                // No notification service, or the notifier is gone (cancelled).
                if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                    wxLogDebug("%s: %s", kService, error->message);
                g_error_free(error);
                return;
            }
            guint32 id = 0;
            g_variant_get(value, "(u)", &id);
            g_variant_unref(value);
            Impl& impl = *reply->impl;
            // Example: request 1 is withdrawn before its reply, so wanted is 0; the reply brings
            // id 7, shownId is 0, and 7 is closed. If a newer request is replacing notice 7
            // instead, a late reply with id 7 equals shownId and is left alone, since the newer
            // notice uses that id.
            if (impl.wanted == reply->request)
                impl.shownId = id;
            else if (id != impl.shownId)
                impl.Close(id);
        },
        new NotifyReply{&impl, impl.wanted});
}

void RingNotifier::Withdraw()
{
    Impl& impl = *m_impl;
    // Cleared even when no id is known yet: a Notify reply still on its way then no longer matches
    // and its notice is closed on arrival.
    impl.wanted = 0;
    if (!impl.bus || !impl.shownId)
        return;
    impl.Close(impl.shownId);
    impl.shownId = 0;
}
