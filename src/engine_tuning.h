#pragma once

#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

// What the program sets for WebKitGTK when it shows its own clock page (a page from elsewhere
// keeps the engine's defaults).

// The engine's environment. Called from main, before the toolkit starts any thread: changing the
// environment while other threads may read it is not safe.
void PrepareEngineEnvironment(bool ownPage);

// The names of the variables PrepareEngineEnvironment set: the user's other programs, started
// from here, must not get them (a browser without its allocator's hardening, or without
// compositing).
const std::vector<std::string>& EngineVariables();

// Engine settings that keep a once-a-second clock cheap; applied before the page loads.
void ApplyEngineTuning(WebKitWebView* view);
