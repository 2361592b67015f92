#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>

// Any text as a single-quoted script string literal, safe inside a script the view runs.
wxString QuoteForScript(const wxString& text);

// The scripts the program runs in the page. Each calls one of the page's window.tavrin*
// functions, and does nothing on a page that has not defined it (yet, or at all).

// The stored alarms list, handed over as it was saved.
wxString AlarmsScript(const wxString& list);
// The page's own entries, handed over as the text of one JSON object, {"name":"value",...}.
wxString PageEntriesScript(const std::map<wxString, wxString>& entries);
// A shortcut of the window that the page carries out ("alarms", "timezone").
wxString PageKeyScript(const wxString& key);
// The user's answer to a ring in its notification ("stop", "snooze").
wxString NoticeAnswerScript(const wxString& action);
// Whether the computer can be woken for the page's alarms.
wxString WakeStateScript(bool canWake);
// Whether the program starts with the computer.
wxString StartWithComputerScript(bool on);
// Whether the system starts the clock again for its next alarm, and whether it can.
wxString StartClockScript(bool on, bool available);
// Asks the page to keep its unsaved input before the program reloads it.
wxString KeepInputScript();
// The computer slept or its clock was set: the page draws again from the time it reads now.
wxString ClockJumpedScript();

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
