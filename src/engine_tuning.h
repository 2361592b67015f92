#pragma once

typedef struct _WebKitWebView WebKitWebView;

// Engine settings that keep a once-a-second clock cheap; applied before the page loads.
void ApplyEngineTuning(WebKitWebView* view);
