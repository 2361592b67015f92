#pragma once

#include <wx/gdicmn.h>

// Where the first window goes: the wanted size wherever the work area (the display less its
// panels) holds it, else as much of it as the work area holds, centred in the work area either
// way. A window the screen cannot hold would hide the clock under the screen's edge.
wxRect FitWindowRect(const wxSize& wanted, const wxRect& workArea);
