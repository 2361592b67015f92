#include "power.h"

#include <windows.h>

namespace
{

// Null: the system's own function. Tests put a recorder in its place.
ExecutionStateSetter g_setExecutionState = nullptr;

void SetExecutionState(unsigned long flags)
{
    if (g_setExecutionState)
        g_setExecutionState(flags);
    else
        SetThreadExecutionState(flags);
}

} // anonymous namespace

void SetExecutionStateSetterForTesting(ExecutionStateSetter setter)
{
    g_setExecutionState = setter;
}

// The request belongs to the calling thread and ends with it.
void PowerRequestOn()
{
    SetExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}

void PowerRequestOff()
{
    SetExecutionState(ES_CONTINUOUS);
}
