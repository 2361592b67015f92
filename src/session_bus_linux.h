#pragma once

// True when this session has a bus to talk to: an address in the environment, or the user's bus
// socket in the runtime folder. Without either, GIO would launch a bus of its own; never do that.
bool SessionBusConfigured();
