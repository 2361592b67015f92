#include "wake_timer.h"

#include "clock_watch.h"
#include "session_bus_linux.h"

#include <wx/log.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

// First choice: the kernel's alarm clock, which wakes a suspended machine by itself; it needs
// CAP_WAKE_ALARM. Without it, KDE's power manager schedules the wake-up for the session's
// programs. A timer of either kind is set as a wall-clock instant, so a change of the system
// clock or of the time zone leaves it right; after every resume it is set again all the same.
// A resume (logind's signal) and a change of the clock (a timer the kernel cancels then) are
// passed on to the owner, whose page timers follow neither.
namespace
{

const char* const kPowerService = "org.kde.Solid.PowerManagement";
const char* const kPowerPath = "/org/kde/Solid/PowerManagement";
// Where the power manager calls back after the wake-up; nothing needs to answer there.
const char* const kCallbackPath = "/org/tavrin/Tavrin/Wake";
// A wake-up that came for an alarm keeps the computer from sleeping again until it has rung.
constexpr int64_t kHoldAfterWake = 30 * 60 * 1000;
constexpr int64_t kHoldPastAlarm = 60 * 1000;

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // anonymous namespace

struct WakeTimer::Impl
{
    std::function<void(bool)> onAbilityChanged;
    std::function<void()> onClockJumped;
    std::optional<int64_t> instant;

    // The kernel's alarm clock may be used; its timer exists only while there is an instant.
    bool alarmClock = false;
    int timerFd = -1;
    guint timerSource = 0;

    GDBusConnection* sessionBus = nullptr;
    guint powerWatch = 0;
    bool powerServiceHere = false;
    guint32 powerCookie = 0;
    // Counts the requests to the power manager: a reply to an older one is cleared at once.
    unsigned powerRequest = 0;

    GDBusConnection* systemBus = nullptr;
    guint sleepSignal = 0;
    int sleepBlockFd = -1;
    guint sleepBlockEnd = 0;
    GCancellable* cancellable = g_cancellable_new();

    int clockWatchFd = -1;
    guint clockWatchSource = 0;

    void Apply();
    void ApplyTimerFd();
    void CloseTimerFd();
    void ApplyPowerService();
    void ClearPowerCookie();
    void OnResumed();
    void HoldUntilRung();
    void ReleaseHold();
    void CloseClockWatch();
};

namespace
{

gboolean OnTimerFd(gint fd, GIOCondition, gpointer data)
{
    uint64_t expirations = 0;
    if (read(fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED)
    {
        // The system clock was set: arm again, which also ends the cancelled state.
        static_cast<WakeTimer::Impl*>(data)->ApplyTimerFd();
    }
    // Expired: the computer is awake and the page rings by itself.
    return G_SOURCE_CONTINUE;
}

gboolean OnClockWatch(gint fd, GIOCondition, gpointer data)
{
    auto& impl = *static_cast<WakeTimer::Impl*>(data);
    switch (ReadClockWatch(fd))
    {
    case ClockWatchRead::ClockSet:
        impl.onClockJumped();
        return G_SOURCE_CONTINUE;
    case ClockWatchRead::Nothing:
        return G_SOURCE_CONTINUE;
    case ClockWatchRead::Broken:
        break;
    }
    wxLogDebug("The watch on the system clock failed: %s", g_strerror(errno));
    impl.clockWatchSource = 0;
    impl.CloseClockWatch();
    return G_SOURCE_REMOVE;
}

} // anonymous namespace

void WakeTimer::Impl::CloseClockWatch()
{
    if (clockWatchSource)
        g_source_remove(clockWatchSource);
    clockWatchSource = 0;
    if (clockWatchFd >= 0)
        close(clockWatchFd);
    clockWatchFd = -1;
}

void WakeTimer::Impl::CloseTimerFd()
{
    if (timerSource)
        g_source_remove(timerSource);
    timerSource = 0;
    if (timerFd >= 0)
        close(timerFd);
    timerFd = -1;
}

void WakeTimer::Impl::ApplyTimerFd()
{
    // Nothing to wake for: no timer at all. (A disarmed alarm timer would still show its old
    // expiry in /proc, as if it were set.)
    if (!instant)
    {
        CloseTimerFd();
        return;
    }
    if (timerFd < 0)
    {
        timerFd = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
        if (timerFd < 0)
        {
            wxLogDebug("No alarm clock timer: %s", g_strerror(errno));
            return;
        }
        timerSource = g_unix_fd_add(timerFd, G_IO_IN, OnTimerFd, this);
    }
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(*instant / 1000);
    due.it_value.tv_nsec = static_cast<long>(*instant % 1000) * 1000000;
    // A change of the system clock shows up as ECANCELED on the next read.
    if (timerfd_settime(timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr) != 0)
        wxLogDebug("Cannot set the wake-up timer: %s", g_strerror(errno));
}

void WakeTimer::Impl::ClearPowerCookie()
{
    if (!powerCookie || !sessionBus)
        return;
    g_dbus_connection_call(sessionBus, kPowerService, kPowerPath, kPowerService, "clearWakeup",
                           g_variant_new("(i)", static_cast<gint32>(powerCookie)), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr, nullptr);
    powerCookie = 0;
}

struct PowerReply
{
    WakeTimer::Impl* impl;
    unsigned request;
};

void WakeTimer::Impl::ApplyPowerService()
{
    ++powerRequest;
    ClearPowerCookie();
    if (!instant || !powerServiceHere)
        return;
    // The service wants whole seconds, and refuses an instant that has passed.
    const int64_t seconds = *instant / 1000;
    if (seconds * 1000 <= NowMs())
        return;
    auto* reply = new PowerReply{this, powerRequest};
    g_dbus_connection_call(
        sessionBus, kPowerService, kPowerPath, kPowerService, "scheduleWakeup",
        g_variant_new("(sox)", g_dbus_connection_get_unique_name(sessionBus), kCallbackPath,
                      static_cast<gint64>(seconds)),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data)
        {
            std::unique_ptr<PowerReply> reply(static_cast<PowerReply*>(data));
            GError* error = nullptr;
            GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!value)
            {
                // Cancelled: the timer is gone, and reply->impl with it.
                if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                    wxLogDebug("%s: %s", kPowerService, error->message);
                g_error_free(error);
                return;
            }
            guint32 cookie = 0;
            g_variant_get(value, "(u)", &cookie);
            g_variant_unref(value);
            Impl& impl = *reply->impl;
            impl.powerCookie = cookie;
            if (reply->request != impl.powerRequest)
                impl.ClearPowerCookie();
        },
        reply);
}

void WakeTimer::Impl::Apply()
{
    if (alarmClock)
        ApplyTimerFd();
    else if (sessionBus)
        ApplyPowerService();
}

void WakeTimer::Impl::ReleaseHold()
{
    if (sleepBlockEnd)
        g_source_remove(sleepBlockEnd);
    sleepBlockEnd = 0;
    if (sleepBlockFd >= 0)
        close(sleepBlockFd);
    sleepBlockFd = -1;
}

void WakeTimer::Impl::HoldUntilRung()
{
    const int64_t now = NowMs();
    if (!systemBus || !instant || *instant + kHoldPastAlarm <= now || *instant - now > kHoldAfterWake)
        return;
    ReleaseHold();
    const guint until = static_cast<guint>(*instant + kHoldPastAlarm - now);
    sleepBlockEnd = g_timeout_add(
        until,
        [](gpointer data)
        {
            auto& impl = *static_cast<Impl*>(data);
            impl.sleepBlockEnd = 0;
            impl.ReleaseHold();
            return G_SOURCE_REMOVE;
        },
        this);
    g_dbus_connection_call_with_unix_fd_list(
        systemBus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep", "Tavrin", "An alarm is about to ring", "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data)
        {
            GUnixFDList* fds = nullptr;
            GError* error = nullptr;
            GVariant* value =
                g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
            if (!value)
            {
                g_error_free(error);
                return;
            }
            gint32 index = -1;
            g_variant_get(value, "(h)", &index);
            g_variant_unref(value);
            const int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
            if (fds)
                g_object_unref(fds);
            auto& impl = *static_cast<Impl*>(data);
            // The sleep stays blocked while this descriptor is open; not once the alarm has rung.
            if (fd >= 0 && impl.sleepBlockEnd && impl.sleepBlockFd < 0)
                impl.sleepBlockFd = fd;
            else if (fd >= 0)
                close(fd);
        },
        this);
}

void WakeTimer::Impl::OnResumed()
{
    Apply();
    HoldUntilRung();
    onClockJumped();
}

WakeTimer::WakeTimer(std::function<void(bool)> onAbilityChanged, std::function<void()> onClockJumped)
    : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.onAbilityChanged = std::move(onAbilityChanged);
    impl.onClockJumped = std::move(onClockJumped);

    impl.clockWatchFd = OpenClockWatch();
    if (impl.clockWatchFd >= 0)
        impl.clockWatchSource = g_unix_fd_add(impl.clockWatchFd, G_IO_IN, OnClockWatch, &impl);
    else
        wxLogDebug("No watch on the system clock: %s", g_strerror(errno));

    // Whether the process may use the alarm clock: a timer made and dropped at once.
    const int probe = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
    impl.alarmClock = probe >= 0;
    if (probe >= 0)
        close(probe);
    if (!impl.alarmClock)
    {
        wxLogDebug("No alarm clock timer: %s", g_strerror(errno));
        if (SessionBusConfigured())
            impl.sessionBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (impl.sessionBus)
        {
            impl.powerWatch = g_bus_watch_name_on_connection(
                impl.sessionBus, kPowerService, G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, gpointer data)
                {
                    auto& impl = *static_cast<Impl*>(data);
                    impl.powerServiceHere = true;
                    impl.ApplyPowerService();
                    impl.onAbilityChanged(true);
                },
                [](GDBusConnection*, const gchar*, gpointer data)
                {
                    auto& impl = *static_cast<Impl*>(data);
                    const bool was = impl.powerServiceHere;
                    impl.powerServiceHere = false;
                    impl.powerCookie = 0;
                    if (was)
                        impl.onAbilityChanged(false);
                },
                &impl, nullptr);
        }
    }

    // logind tells of each suspend and resume.
    g_bus_get(
        G_BUS_TYPE_SYSTEM, impl.cancellable,
        [](GObject*, GAsyncResult* result, gpointer data)
        {
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            if (!bus)
                return;
            auto& impl = *static_cast<Impl*>(data);
            impl.systemBus = bus;
            impl.sleepSignal = g_dbus_connection_signal_subscribe(
                bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer data)
                {
                    gboolean goingToSleep = FALSE;
                    g_variant_get(parameters, "(b)", &goingToSleep);
                    if (!goingToSleep)
                        static_cast<Impl*>(data)->OnResumed();
                },
                &impl, nullptr);
        },
        &impl);
}

WakeTimer::~WakeTimer()
{
    Impl& impl = *m_impl;
    g_cancellable_cancel(impl.cancellable);
    g_object_unref(impl.cancellable);
    impl.CloseTimerFd();
    impl.CloseClockWatch();
    impl.ReleaseHold();
    if (impl.systemBus)
    {
        if (impl.sleepSignal)
            g_dbus_connection_signal_unsubscribe(impl.systemBus, impl.sleepSignal);
        g_object_unref(impl.systemBus);
    }
    if (impl.sessionBus)
    {
        if (impl.powerWatch)
            g_bus_unwatch_name(impl.powerWatch);
        // A wake-up the power manager keeps would outlive the program.
        impl.ClearPowerCookie();
        g_dbus_connection_flush_sync(impl.sessionBus, nullptr, nullptr);
        g_object_unref(impl.sessionBus);
    }
}

void WakeTimer::Arm(std::optional<int64_t> instant)
{
    if (m_impl->instant == instant)
        return;
    m_impl->instant = instant;
    m_impl->Apply();
}

bool WakeTimer::CanWake() const
{
    return m_impl->alarmClock || m_impl->powerServiceHere;
}
