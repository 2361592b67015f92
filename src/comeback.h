#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The clock comes back for its alarm: while it runs, and after it ended however it ended, the
// system holds a start of this executable shortly before the next alarm, snooze or timer end
// the page reported, so that it rings with nothing of it running meanwhile. On Linux a timer of
// the user's systemd manager, on Windows a task of the user's Task Scheduler.

// The system starts the clock this long before what rings.
constexpr int64_t kComebackLeadMs = 60 * 1000;
// A running clock rings by itself: once its start is this near, the start moves to just after
// the ring began, so that it does not pull the running clock's window forward, yet a clock
// killed in that last minute still comes back in time to ring late.
constexpr int64_t kComebackGuardMs = 10 * 1000;
constexpr int64_t kComebackAfterRingMs = 5 * 1000;
// A start the system can still make: an instant that has passed never fires.
constexpr int64_t kComebackSoonestMs = 3 * 1000;

// When the system must start the clock for the ring at wake (ms since the epoch), at now, while
// the clock runs or as it ends; none when nothing is left to ring.
std::optional<int64_t> ComebackStart(std::optional<int64_t> wake, int64_t now, bool running);
// While running: the instant ComebackStart gives another answer for the same wake; none if never.
std::optional<int64_t> ComebackRecheck(std::optional<int64_t> wake, int64_t now);

// systemd's calendar form of an instant, to the second, in UTC: "2027-01-04 06:44:00 UTC".
wxString SystemdCalendar(int64_t instantMs);
// A path as systemd escapes it into a unit name (systemd-escape --path).
wxString SystemdEscapePath(const wxString& path);
// The units' name without their suffix, one per settings file: "tavrin-" and the escaped path,
// shortened with a hash of the path where systemd's length limit needs it.
wxString ComebackUnitName(const wxString& settingsPath);
// The service that starts exePath, as the user would, with the given environment (the session's
// display and language, which a manager started before the desktop may lack); empty when the path
// cannot be written into a unit file (a control character). A value that cannot is left out.
wxString ComebackServiceUnit(const wxString& exePath, const std::vector<std::pair<wxString, wxString>>& env);
// The timer that starts the service once, at startMs.
wxString ComebackTimerUnit(int64_t startMs);

// Task Scheduler: the task's name, one per settings file, and the task's whole XML (UTF-16 is the
// caller's business) that starts exePath once at startMs for the user, waking the computer.
wxString ComebackTaskName(const wxString& settingsPath);
wxString ComebackTaskXml(const wxString& exePath, int64_t startMs);
// The form of an instant Task Scheduler takes, in UTC: "2027-01-04T06:44:00Z".
wxString TaskSchedulerTime(int64_t instantMs);

// The system's side (comeback_linux.cpp, comeback_win.cpp, comeback_none.cpp).
class ComebackSchedule
{
public:
    // onAbilityChanged: Available() changed after the start (the system refused a schedule).
    ComebackSchedule(const wxString& settingsPath, std::function<void()> onAbilityChanged);
    ~ComebackSchedule();
    ComebackSchedule(const ComebackSchedule&) = delete;
    ComebackSchedule& operator=(const ComebackSchedule&) = delete;

    // Whether the system can start the clock for its alarms.
    bool Available() const;
    // The system starts the clock at this instant (ms since the epoch); none: not at all. Returns
    // at once; what is left to do outlives the process.
    void Set(std::optional<int64_t> start);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

#ifdef _WIN32
// Tests put their own function in place of running schtasks.exe: it is given the arguments (the
// program's path first) and, for a /Create, the task's XML, and returns the exit status. Null
// puts the real run back. Set it before the schedule is made.
using SchtasksRunForTesting = int (*)(const std::vector<wxString>& argv, const wxString& xml);
void SetSchtasksRunForTesting(SchtasksRunForTesting run);
#endif
