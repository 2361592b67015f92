#include "power.h"

#include <IOKit/pwr_mgt/IOPMLib.h>

namespace
{
IOPMAssertionID g_assertion = kIOPMNullAssertionID;
} // anonymous namespace

// The assertion is dropped by the system when the process exits.
void PowerRequestOn()
{
    if (g_assertion == kIOPMNullAssertionID)
        IOPMAssertionCreateWithName(kIOPMAssertionTypePreventUserIdleDisplaySleep, kIOPMAssertionLevelOn,
                                    CFSTR("Tavrin clock is showing"), &g_assertion);
}

void PowerRequestOff()
{
    if (g_assertion != kIOPMNullAssertionID)
    {
        IOPMAssertionRelease(g_assertion);
        g_assertion = kIOPMNullAssertionID;
    }
}
