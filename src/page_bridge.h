#pragma once

#include <wx/string.h>

// Any text as a single-quoted script string literal, safe inside a script the view runs.
wxString QuoteForScript(const wxString& text);

// What a page message can make the clock window do; the window implements it.
class PageActions
{
public:
    virtual ~PageActions() = default;
    virtual void ToggleFullScreen() = 0;
    virtual void ExitFullScreen() = 0;
    virtual void RunScript(const wxString& script) = 0;
    // Beep, restore if minimised, raise, and ask for the user's attention until they come.
    virtual void RingAlarm() = 0;
    // The page picked zone for its bottom panel (empty: none) and it was stored.
    virtual void TimeZoneStored(const wxString& zone) { (void)zone; }
};

// Carries out one message from the clock page; texts that fail a check are dropped silently.
void DispatchPageMessage(const wxString& text, PageActions& actions);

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
