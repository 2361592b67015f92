#include "engine_tuning.h"

void ApplyEngineTuning(WebKitWebView*) {}
