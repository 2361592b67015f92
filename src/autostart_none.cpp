#include "autostart.h"

// No autostart entry is known here.
bool IsStartingWithComputer()
{
    return false;
}

bool SetStartingWithComputer(bool)
{
    return false;
}
