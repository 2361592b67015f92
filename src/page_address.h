#pragma once

#include <wx/string.h>

#include <vector>

// File URL of html/index.html in the executable's directory.
wxString GetDefaultPageUrl();

// An address with "://" or beginning with "about:" passes unchanged; anything else is a file
// path, made absolute against the executable's directory and turned into a file URL.
wxString ResolvePageUrl(const wxString& url);

// The address to load: a named address resolved with no query, or else the default page with
// "tz" (every "+" as "%2B") and "ab=1" in its query.
wxString MakePageUrl(const wxString& namedUrl, const wxString& timeZone, bool alarmButton);

// True when url is the program's own default page, html/index.html beside the executable,
// whatever its query and fragment.
bool IsDefaultPageUrl(const wxString& url);

// A default-page address with its "tz" key set to zone (every "+" as "%2B"), or without it when
// zone is empty. The other keys keep their places; a new "tz" goes last, where the page itself
// puts it when it writes the zone into the address it shows.
wxString WithTimeZone(const wxString& url, const wxString& zone);

// The page address the command line names (args without the program's name), empty when none:
// its one parameter, as the toolkit's parser finds it past the switches and the zone option.
wxString PageParameter(const std::vector<wxString>& args);

// Whether the window will show the program's own default page, decided before the toolkit
// starts: from the command line and, when that names no page, the settings file's "url" entry.
bool ShowsDefaultPage(const std::vector<wxString>& args, const wxString& urlEntry);
