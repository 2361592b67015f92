#include "power.h"

#include <windows.h>

// The request belongs to the calling thread and ends with it.
void PowerRequestOn()
{
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}

void PowerRequestOff()
{
    SetThreadExecutionState(ES_CONTINUOUS);
}
