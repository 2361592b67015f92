#pragma once

#include <string>

// Windows: the watch is a hidden top-level window of the class "TavrinZoneWatch" that takes
// WM_TIMECHANGE and WM_SETTINGCHANGE and, once they stop, compares the system's zone with the
// one it last saw. Tests put their own source of the zone in place of the system's (null puts
// the system's back).
using ZoneSignatureSource = std::wstring (*)();
void SetZoneSignatureSourceForTesting(ZoneSignatureSource source);
