#include "zone_watch.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>

namespace
{

// The files that say the zone: the link to the zone's rules, and Debian's name file.
const char* const kZoneFiles[] = {"/etc/localtime", "/etc/timezone"};

struct ZoneWatch
{
    std::function<void()> onChange;
    std::string seen;
    guint settle = 0;
};

// What the files say now: the rules' path and bytes, and the name.
std::string ZoneSignature()
{
    std::string signature;
    for (const char* path : kZoneFiles)
    {
        gchar* target = g_file_read_link(path, nullptr);
        gchar* contents = nullptr;
        gsize length = 0;
        g_file_get_contents(path, &contents, &length, nullptr);
        signature += std::string(target ? target : "") + '\n' + std::string(contents ? contents : "", length) + '\n';
        g_free(target);
        g_free(contents);
    }
    return signature;
}

gboolean OnSettled(gpointer data)
{
    auto* watch = static_cast<ZoneWatch*>(data);
    watch->settle = 0;
    std::string now = ZoneSignature();
    if (now != watch->seen)
    {
        watch->seen = std::move(now);
        watch->onChange();
    }
    return G_SOURCE_REMOVE;
}

void OnZoneFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
{
    // A change rewrites the link and the name file one after the other: wait until it is done.
    auto* watch = static_cast<ZoneWatch*>(data);
    if (watch->settle)
        g_source_remove(watch->settle);
    watch->settle = g_timeout_add(500, OnSettled, watch);
}

} // anonymous namespace

void WatchSystemTimeZone(std::function<void()> onChange)
{
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        return;
    // Lives as long as the process: there is one clock window.
    auto* watch = new ZoneWatch{std::move(onChange), ZoneSignature()};
    for (const char* path : kZoneFiles)
    {
        GFile* file = g_file_new_for_path(path);
        GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
        g_object_unref(file);
        if (monitor)
            g_signal_connect(monitor, "changed", G_CALLBACK(OnZoneFileChanged), watch);
    }
}
