#pragma once

#include <wx/string.h>

// The Edge engine's command line for the program's own page: sound without a click first (an
// alarm may ring before anyone touched the window) and the page's timers on time while the
// window is minimised or covered (Chromium throttles a hidden page's timers to once a minute).
extern const char kClockPageBrowserArguments[];

// The browser arguments to start the engine with: the user's own (userArguments, from
// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS) kept as they are, with each of ours the user did not
// give added. A feature list the user gave (--disable-features=...) gets ours appended, since
// the engine reads only one such switch. Quoted parts ("a b") stay one argument.
wxString MergeBrowserArguments(const wxString& userArguments, const wxString& ours = kClockPageBrowserArguments);
