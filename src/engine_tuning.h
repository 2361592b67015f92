#pragma once

#include <wx/string.h>

typedef struct _WebKitWebView WebKitWebView;

// What the engine's processes start with, for the program's own clock page only (a page from
// elsewhere keeps the engine's defaults). Called from main, before the toolkit starts any thread:
// changing the environment while other threads may read it is not safe.
void PrepareEngineEnvironment(bool ownPage);

// Engine settings that keep a once-a-second clock cheap; applied before the page loads.
void ApplyEngineTuning(WebKitWebView* view);

// Opens `url` in the user's browser, which starts without what this program set for its engine,
// whichever way it is started.
void OpenInUserBrowser(const wxString& url);
