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
};

// Carries out one message from the clock page; texts that fail a check are dropped silently.
void DispatchPageMessage(const wxString& text, PageActions& actions);

// True when the address the view shows is the clock page itself, apart from query and
// fragment: a web address of the same scheme, host and port, or the same local file.
bool IsClockPageAddress(const wxString& shownUrl, const wxString& pageUrl);
