#pragma once

#include <glib-object.h>

// Connects handler to signal with data that the handler owns: deleted when the handler is
// disconnected or the instance goes. Returns the handler's id.
template <typename T, typename Handler>
gulong ConnectOwning(gpointer instance, const char* signal, Handler handler, T* data)
{
    return g_signal_connect_data(
        instance, signal, G_CALLBACK(handler), data, [](gpointer owned, GClosure*) { delete static_cast<T*>(owned); },
        GConnectFlags(0));
}
