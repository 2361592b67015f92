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

// True when the address the view shows is the clock page itself, apart from query and
// fragment: a web address of the same scheme, host and port, or the same local file.
bool IsClockPageAddress(const wxString& shownUrl, const wxString& pageUrl);

// Where a navigation of the clock window may go. The clock page and documents of its own
// origin (for a local page: the page file itself) load in the window, as does the engine's
// blank page. Another document that the user asked for (a link clicked, a form sent) must not
// replace the clock and its alarms: a web address opens in the user's browser, anything else
// nowhere. What the page's own scripts and frames load is the page's business.
enum class NavigationVerdict
{
    Load,
    OpenInBrowser,
    Ignore
};
NavigationVerdict JudgeNavigation(const wxString& target, const wxString& pageUrl, bool byUser);
