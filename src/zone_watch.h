#pragma once

#include <functional>

// Runs onChange on the GUI thread when the system's time zone changes while the program runs
// (timedatectl set-timezone, a laptop that travels), once the change has settled. The engine
// follows the new zone in Date, but a page keeps what it worked out under the old one (its
// formatters, for one): it has to be loaded again. Nothing is watched when TZ names the zone.
void WatchSystemTimeZone(std::function<void()> onChange);
