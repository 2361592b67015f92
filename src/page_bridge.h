#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

// Any text as a single-quoted script string literal, safe inside a script the view runs.
wxString QuoteForScript(const wxString& text);

// What the notification of a ring says, in the user's language: the snooze label is empty for a
// ring that can only be stopped (a timer's end).
struct RingNotice
{
    wxString title;
    wxString body;
    wxString stop;
    wxString snooze;
};

// The latest instant a wake-up may be asked for: the end of year 9999, in ms since the epoch.
constexpr int64_t kLastWakeInstant = 253402300799999;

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
    // The computer must be awake at this instant (ms since the epoch); none: nothing to wake for.
    virtual void WakeAt(std::optional<int64_t> instant) = 0;
    // Something rings: tell the user where the window cannot; an empty title: the ring is over.
    virtual void NoticeRing(const RingNotice& notice) = 0;
    virtual void SetStartWithComputer(bool on) = 0;
    // Tells the page whether the program starts with the computer.
    virtual void ReportStartWithComputer() = 0;
    // The page holds a dialog open (or none now): Esc is then the dialog's, not full screen's.
    virtual void PageDialogShown(bool open) { (void)open; }
    // The user's choice that the system starts the clock again for its next alarm.
    virtual void SetStartClockForAlarms(bool on) { (void)on; }
    // Tells the page that choice and whether the system can make it.
    virtual void ReportStartClockForAlarms() {}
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
