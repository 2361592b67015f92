#include "zone_watch.h"

// No watch here: the page keeps the zone it started with until it is loaded again.
void WatchSystemTimeZone(std::function<void()>) {}
