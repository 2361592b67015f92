#pragma once

#include <wx/string.h>

typedef struct _WebKitWebView WebKitWebView;

// What the engine's processes start with; called before the first web view is made.
void PrepareEngineEnvironment();

// Engine settings that keep a once-a-second clock cheap; applied before the page loads.
void ApplyEngineTuning(WebKitWebView* view);

// Opens `url` in the user's browser, which starts without what this program set for its engine.
void OpenInUserBrowser(const wxString& url);
