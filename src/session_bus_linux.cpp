/*
 * Checks environment variables first, then the file system, without connecting to the bus.
 */
#include "session_bus_linux.h"

#include <glib.h>

#include <cstdlib>

bool SessionBusConfigured()
{
    // An empty address counts as unset, so the socket check still runs.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    gchar* socket = g_build_filename(runtime, "bus", nullptr);
    const bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return exists;
}
