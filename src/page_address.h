#pragma once

#include <wx/string.h>

// File URL of html/index.html in the executable's directory.
wxString GetDefaultPageUrl();

// An address with "://" or beginning with "about:" passes unchanged; anything else is a file
// path, made absolute against the executable's directory and turned into a file URL.
wxString ResolvePageUrl(const wxString& url);

// The address to load: a named address resolved with no query, or else the default page with
// "tz" (every "+" as "%2B") and "ab=1" in its query.
wxString MakePageUrl(const wxString& namedUrl, const wxString& timeZone, bool alarmButton);
